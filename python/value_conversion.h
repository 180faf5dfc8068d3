// Conversions between Python objects and document values.
//
// Python -> document: None, bool, int, float, bytes (also bytearray and
// memoryview), str (stored as its UTF-8 bytes), tuple, list and dict, and the
// views of this module (copied). Anything else is a TypeError. The value is
// checked against the role of the place it goes to (record_roles.h), and
// containers nested deeper than kMaxSpriteNesting are refused with
// ValueError, so every stored document can be saved and read back.
//
// Document -> Python: scalars and byte strings as Python objects (bytes are
// copied), tuples as tuples, lists and dictionaries as live views. Dictionary
// keys that are UTF-8 byte strings appear as str.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "model/value.h"
#include "python/record_roles.h"

namespace qorl::python {

// Nesting level of a value stored as a sprite attribute (the attribute
// dictionary itself is level 1).
constexpr int kAttributeLevel = 2;

// Where a value is being stored, for error messages: a chain from the value
// the caller stores ("animations", "item") down to the part that is wrong.
struct StorePath {
  const char* root = nullptr;
  const StorePath* parent = nullptr;
  int64_t index = -1;
  const Value* key = nullptr;
  std::string text() const;
};

Value fromPython(pybind11::handle obj, Role role, int level, const StorePath& at);
// The checked value for the field `name` of a record with role `record`
// (a number, a list of subframe records, or any value for other keys).
Value fieldFromPython(pybind11::handle obj, Role record, const std::string& name, int level,
                      const StorePath& at);
Value copyChecked(const Value& value, Role role, int level, const StorePath& at);
pybind11::object toPython(const Value& value, Role role, int level);

// Dictionary keys: str and bytes become byte strings; other hashable scalars
// and tuples are kept as they are; lists and dicts are unhashable.
Value keyFromPython(pybind11::handle key);
pybind11::object keyToPython(const Value& key);

// "'x'" for a byte-string key, the repr of the key otherwise.
std::string keyText(const Value& key);

}  // namespace qorl::python
