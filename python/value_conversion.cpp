/*
 * Converts between Python objects and document Values in both directions, checking stores against
 * roles. fromPython dispatches on the role: record roles go to recordFromPython, which checks each
 * field through fieldFromPython and then the required keys; list roles go to roleListFromPython;
 * everything else goes to plainFromPython. Existing views are copied through copyChecked, which
 * applies the same rules to document values. Each container step passes level + 1 and a StorePath
 * chained on the stack, so an error can name its place, for example animations[0][1]['x'].
 * toPython goes the other way, turning lists and dicts into views that hold the document's own
 * containers.
 */
#include "python/value_conversion.h"

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>
#include <unordered_set>

#include "format/sprite_file.h"
#include "model/frame_timing.h"
#include "python/document_views.h"

namespace py = pybind11;

namespace qorl::python {
namespace {

// An empty path adds nothing; otherwise the suffix reads like " (at animations[0])".
std::string at(const StorePath& path) {
  const std::string text = path.text();
  return text.empty() ? std::string() : " (at " + text + ")";
}

const char* pyTypeName(py::handle obj) { return Py_TYPE(obj.ptr())->tp_name; }

// Every container checks its own level before descending, which bounds the recursion depth for
// deeply nested input.
void checkLevel(int level, const StorePath& path) {
  if (level > kMaxSpriteNesting) {
    throw py::value_error("containers nested deeper than " + std::to_string(kMaxSpriteNesting) +
                          " levels cannot be stored in a sprite" + at(path));
  }
}

// Python ints that do not fit 64 bits become the minimal little-endian two's
// complement bytes, as the pickle format stores them.
Value intFromPython(py::handle obj) {
  int overflow = 0;
  // overflow becomes +1 or -1 when the int does not fit 64 bits; -1 together with a set error
  // means a real failure.
  const long long v = PyLong_AsLongLongAndOverflow(obj.ptr(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (!overflow) return Value(static_cast<int64_t>(v));
  py::int_ number = py::reinterpret_borrow<py::int_>(obj);
  const size_t bits = number.attr("bit_length")().cast<size_t>();
  // One byte more than bits/8 leaves room for the sign bit. For example, 2**63 has bit_length 64
  // and gives 9 bytes, the last one 0x00.
  const size_t size = (bits >> 3) + 1;
  std::string bytes = number.attr("to_bytes")(size, "little", py::arg("signed") = true).cast<std::string>();
  // For negatives the extra byte can be redundant. -(2**71) gives 10 bytes ending 0x80 0xFF; since
  // 0x80 already carries the sign, the 0xFF is dropped, leaving 9 bytes.
  if (overflow < 0 && bytes.size() > 1 && static_cast<unsigned char>(bytes.back()) == 0xFF &&
      (static_cast<unsigned char>(bytes[bytes.size() - 2]) & 0x80)) {
    bytes.pop_back();
  }
  return Value(BigInt{std::move(bytes)});
}

// bytes, str (as UTF-8), bytearray and memoryview all become document bytes, so str and bytes keys
// meet as one key.
bool bytesFromPython(py::handle obj, Value* out) {
  PyObject* o = obj.ptr();
  if (PyBytes_Check(o)) {
    *out = Value::bytes(std::string(PyBytes_AS_STRING(o), static_cast<size_t>(PyBytes_GET_SIZE(o))));
    return true;
  }
  if (PyUnicode_Check(o)) {
    Py_ssize_t size = 0;
    // A str that cannot be encoded as UTF-8, such as one with a lone surrogate, raises the pending
    // Python error.
    const char* text = PyUnicode_AsUTF8AndSize(o, &size);
    if (!text) throw py::error_already_set();
    *out = Value::bytes(std::string(text, static_cast<size_t>(size)));
    return true;
  }
  if (PyByteArray_Check(o) || PyMemoryView_Check(o)) {
    Py_buffer view;
    // PyBUF_SIMPLE asks for one contiguous block; a buffer that cannot provide one raises instead.
    if (PyObject_GetBuffer(o, &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    *out = Value::bytes(std::string(static_cast<const char*>(view.buf), static_cast<size_t>(view.len)));
    PyBuffer_Release(&view);
    return true;
  }
  return false;
}

// The scalars: None, bool, int, float and the byte strings.
bool scalarFromPython(py::handle obj, Value* out) {
  PyObject* o = obj.ptr();
  // bool is tested before int because bool is an int subclass; otherwise True would be stored as
  // the integer 1.
  if (o == Py_None) {
    *out = Value();
  } else if (PyBool_Check(o)) {
    *out = Value(o == Py_True);
  } else if (PyLong_Check(o)) {
    *out = intFromPython(obj);
  } else if (PyFloat_Check(o)) {
    *out = Value(PyFloat_AS_DOUBLE(o));
  } else {
    return bytesFromPython(obj, out);
  }
  return true;
}

[[noreturn]] void unsupported(py::handle obj, const StorePath& path) {
  throw py::type_error(std::string("a sprite cannot hold a value of type '") + pyTypeName(obj) +
                       "' (it holds None, bool, int, float, bytes, str, tuple, list and dict)" + at(path));
}

// Fills a dictionary from a Python dict in linear time. Distinct Python
// keys may still meet as one document key (str "x" and bytes b"x"): the
// later one wins, as a repeated key does in a dict display.
class DictBuilder {
 public:
  DictBuilder() : dict_(makeRef<Dict>()) {}
  // Only bytes keys are tracked in seen_. The first sight of a bytes key is a plain append; other
  // keys, and bytes keys seen again, go through Dict::set.
  void add(Value key, Value value) {
    if (key.isBytes() && seen_.insert(key.asBytes()).second) {
      dict_->entries().emplace_back(std::move(key), std::move(value));
      return;
    }
    dict_->set(std::move(key), std::move(value));
  }
  // Moves the dict out, after which this builder holds no dict.
  DictPtr take() { return std::move(dict_); }

 private:
  DictPtr dict_;
  std::unordered_set<std::string> seen_;
};

// Declared ahead because tuples and dicts recurse back into it.
Value plainFromPython(py::handle obj, int level, const StorePath& path);

Value tupleFromPython(py::handle obj, int level, const StorePath& path) {
  checkLevel(level, path);
  py::tuple items = py::reinterpret_borrow<py::tuple>(obj);
  Tuple tuple;
  tuple.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // The item path points at its parent on the stack, so it is valid only during the recursive
    // call.
    StorePath item{nullptr, &path, static_cast<int64_t>(i)};
    tuple.push_back(plainFromPython(items[i], level + 1, item));
  }
  return Value(makeRef<Tuple>(std::move(tuple)));
}

// A Python list with items of `itemRole`. The size is read again on every
// step: nothing here runs Python code, but a list is never trusted to stay put.
Value listFromPython(py::handle obj, Role itemRole, int level, const StorePath& path) {
  checkLevel(level, path);
  List list;
  list.reserve(static_cast<size_t>(PyList_GET_SIZE(obj.ptr())));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(obj.ptr()); ++i) {
    // The borrowed item is held in an owning object while it is converted.
    py::object item = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(obj.ptr(), i));
    StorePath itemPath{nullptr, &path, static_cast<int64_t>(i)};
    // Items go through fromPython with the item role, so a list of frames checks each item as a
    // frame record.
    list.push_back(fromPython(item, itemRole, level + 1, itemPath));
  }
  return Value(makeRef<List>(std::move(list)));
}

Value plainDictFromPython(py::handle obj, int level, const StorePath& path) {
  checkLevel(level, path);
  py::dict source = py::reinterpret_borrow<py::dict>(obj);
  DictBuilder dict;
  for (auto entry : source) {
    Value key = keyFromPython(entry.first);
    // The entry path keeps the converted key, so errors show it through keyText.
    StorePath entryPath{nullptr, &path, -1, &key};
    Value value = plainFromPython(entry.second, level + 1, entryPath);
    dict.add(std::move(key), std::move(value));
  }
  return Value(dict.take());
}

Value plainFromPython(py::handle obj, int level, const StorePath& path) {
  Value scalar;
  if (scalarFromPython(obj, &scalar)) return scalar;
  PyObject* o = obj.ptr();
  if (PyTuple_Check(o)) return tupleFromPython(obj, level, path);
  if (PyList_Check(o)) return listFromPython(obj, Role::Plain, level, path);
  if (PyDict_Check(o)) return plainDictFromPython(obj, level, path);
  // A stored view is copied through copyChecked, which also covers storing a list into itself.
  if (py::isinstance<ListView>(obj))
    return copyChecked(Value(obj.cast<ListView&>().list), Role::Plain, level, path);
  if (py::isinstance<DictView>(obj))
    return copyChecked(Value(obj.cast<DictView&>().dict), Role::Plain, level, path);
  unsupported(obj, path);
}

std::string fieldText(Role record, const std::string& key) {
  return std::string(record == Role::Frame ? "frame" : "subframe") + " field '" + key + "'";
}

Value numberFromPython(py::handle obj, Role record, const std::string& key, const StorePath& path) {
  PyObject* o = obj.ptr();
  // bool is accepted and kept as bool; it is tested first because it is also an int.
  if (PyBool_Check(o)) return Value(o == Py_True);
  if (PyFloat_Check(o)) return Value(PyFloat_AS_DOUBLE(o));
  if (PyLong_Check(o)) {
    Value v = intFromPython(obj);
    if (v.isBigInt())
      throw std::overflow_error(fieldText(record, key) + " takes an int of at most 64 bits" + at(path));
    return v;
  }
  throw py::type_error(fieldText(record, key) + " takes an int or float, not " + pyTypeName(obj) + at(path));
}

// The counterpart of numberFromPython for values already in the document, used by copyChecked.
void checkNumberValue(const Value& v, Role record, const std::string& key, const StorePath& path) {
  if (v.isBigInt())
    throw std::overflow_error(fieldText(record, key) + " takes an int of at most 64 bits" + at(path));
  if (!v.isNumber())
    throw py::type_error(fieldText(record, key) + " takes an int or float, not " + v.typeName() + at(path));
}

// The same rule as the document check's, said as Python would.
void checkDurationValue(const Value& v, const StorePath& path) {
  if (v.isBigInt()) throw py::value_error("frame field 'duration' is 1 to 65535 milliseconds" + at(path));
  if (!v.isInt())
    throw py::type_error("frame field 'duration' takes an int (milliseconds), not " +
                         std::string(v.typeName()) + at(path));
  // Both bounds are inclusive.
  if (v.asInt() < kMinFrameDurationMs || v.asInt() > kMaxFrameDurationMs)
    throw py::value_error("frame field 'duration' is 1 to 65535 milliseconds, not " +
                          std::to_string(v.asInt()) + at(path));
}

Value durationFromPython(py::handle obj, const StorePath& path) {
  PyObject* o = obj.ptr();
  // PyLong_Check accepts bools, so True is rejected explicitly. Floats are rejected even when
  // whole, such as 100.0.
  if (!PyLong_Check(o) || PyBool_Check(o))
    throw py::type_error("frame field 'duration' takes an int (milliseconds), not " +
                         std::string(pyTypeName(obj)) + at(path));
  Value v = intFromPython(obj);
  if (v.isBigInt()) throw py::value_error("frame field 'duration' is 1 to 65535 milliseconds" + at(path));
  checkDurationValue(v, path);
  return v;
}

void checkRequiredKeys(const Dict& dict, Role record, const StorePath& path) {
  size_t count = 0;
  // Every missing key is collected first, so one KeyError lists them all in requiredKeys order,
  // joined by ", ".
  const char* const* keys = requiredKeys(record, &count);
  std::string missing;
  for (size_t i = 0; i < count; ++i) {
    if (!dict.find(std::string(keys[i])))
      missing += std::string(missing.empty() ? "" : ", ") + "'" + keys[i] + "'";
  }
  if (!missing.empty()) throw py::key_error(std::string(roleName(record)) + " needs " + missing + at(path));
}

// Record keys must be bytes, which is how str keys arrive. pyKey is empty when called from
// copyChecked, and the error then names the Value's type.
const std::string& recordKey(const Value& key, py::handle pyKey, Role record, const StorePath& path) {
  if (!key.isBytes()) {
    throw py::type_error(std::string("keys of ") + roleName(record) + " are str, not " +
                         (pyKey ? pyTypeName(pyKey) : key.typeName()) + at(path));
  }
  return key.asBytes();
}

Value recordFromPython(py::handle obj, Role record, int level, const StorePath& path) {
  // A DictView input is copied and checked with the record role instead of being read as a Python
  // dict.
  if (py::isinstance<DictView>(obj))
    return copyChecked(Value(obj.cast<DictView&>().dict), record, level, path);
  if (!PyDict_Check(obj.ptr()))
    throw py::type_error(std::string(roleName(record)) + " must be a dict, not " + pyTypeName(obj) +
                         at(path));
  // The type check comes before the level check, so a wrong type reports TypeError first.
  checkLevel(level, path);
  py::dict source = py::reinterpret_borrow<py::dict>(obj);
  DictBuilder builder;
  for (auto entry : source) {
    Value key = keyFromPython(entry.first);
    const std::string& name = recordKey(key, entry.first, record, path);
    StorePath entryPath{nullptr, &path, -1, &key};
    Value value = fieldFromPython(entry.second, record, name, level + 1, entryPath);
    builder.add(std::move(key), std::move(value));
  }
  DictPtr dict = builder.take();
  // Required keys are checked after all fields are converted, so a bad field value is reported
  // before a missing key.
  checkRequiredKeys(*dict, record, path);
  return Value(dict);
}

Value roleListFromPython(py::handle obj, Role role, int level, const StorePath& path) {
  if (py::isinstance<ListView>(obj)) return copyChecked(Value(obj.cast<ListView&>().list), role, level, path);
  if (!PyList_Check(obj.ptr()))
    throw py::type_error(std::string(roleName(role)) + " must be a list, not " + pyTypeName(obj) + at(path));
  // itemRole gives the items' role, so Animations items are read as Animation lists and Subframes
  // items as Subframe records.
  return listFromPython(obj, itemRole(role), level, path);
}

}  // namespace

std::string StorePath::text() const {
  // Walks up to the root first, then appends this step's index and key.
  std::string out = parent ? parent->text() : std::string(root ? root : "");
  if (index >= 0) out += "[" + std::to_string(index) + "]";
  if (key) out += "[" + keyText(*key) + "]";
  return out;
}

std::string keyText(const Value& key) {
  if (key.isBytes()) return "'" + key.asBytes() + "'";
  // Non-bytes keys use the repr of their Python form, such as 3 or (1, 2). Bytes keys are shown
  // between quotes as they are.
  return py::repr(toPython(key, Role::Plain, 0)).cast<std::string>();
}

Value fieldFromPython(py::handle obj, Role record, const std::string& name, int level,
                      const StorePath& path) {
  switch (recordFieldRule(record, name)) {
    case FieldRule::Number:
      return numberFromPython(obj, record, name, path);
    case FieldRule::Duration:
      return durationFromPython(obj, path);
    case FieldRule::Subframes:
      // Goes through the Subframes role, which requires a list and checks each item as a subframe
      // record.
      return fromPython(obj, Role::Subframes, level, path);
    case FieldRule::Extra:
      break;
  }
  return plainFromPython(obj, level, path);
}

Value fromPython(py::handle obj, Role role, int level, const StorePath& path) {
  // Records are tested before lists; any other role is plain data.
  if (isRecordRole(role)) return recordFromPython(obj, role, level, path);
  if (isListRole(role)) return roleListFromPython(obj, role, level, path);
  return plainFromPython(obj, level, path);
}

// The container type the role needs is checked up front. Each list, tuple and dict is then
// rebuilt, with record fields held to the same rules fromPython applies.
Value copyChecked(const Value& value, Role role, int level, const StorePath& path) {
  if (isListRole(role)) {
    if (!value.isList())
      throw py::type_error(std::string(roleName(role)) + " must be a list, not " + value.typeName() +
                           at(path));
  } else if (isRecordRole(role)) {
    if (!value.isDict())
      throw py::type_error(std::string(roleName(role)) + " must be a dict, not " + value.typeName() +
                           at(path));
  }
  if (value.isList()) {
    const ListPtr list = value.listPtr();
    checkLevel(level, path);
    const Role items = itemRole(role);
    // A copy of the item handles first: the source may be the very list the
    // result is stored into.
    const List source = *list;
    List copy;
    copy.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
      StorePath item{nullptr, &path, static_cast<int64_t>(i)};
      copy.push_back(copyChecked(source[i], items, level + 1, item));
    }
    return Value(makeRef<List>(std::move(copy)));
  }
  if (value.isTuple()) {
    checkLevel(level, path);
    // Copied by value for the same reason as the list above.
    const Tuple source = value.asTuple();
    Tuple copy;
    copy.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
      StorePath item{nullptr, &path, static_cast<int64_t>(i)};
      copy.push_back(copyChecked(source[i], Role::Plain, level + 1, item));
    }
    return Value(makeRef<Tuple>(std::move(copy)));
  }
  if (value.isDict()) {
    const DictPtr dictPtr = value.dictPtr();
    checkLevel(level, path);
    // The entries are copied before iterating, in case the source dict is the one the result is
    // stored into.
    const Dict::Entries source = dictPtr->entries();
    auto copy = makeRef<Dict>();
    for (const auto& [key, item] : source) {
      StorePath entryPath{nullptr, &path, -1, &key};
      // Keys are copied as plain values, so tuple keys are rebuilt and count toward the nesting
      // level.
      Value keyCopy = copyChecked(key, Role::Plain, level + 1, entryPath);
      if (isRecordRole(role)) {
        const std::string& name = recordKey(key, py::handle(), role, path);
        switch (recordFieldRule(role, name)) {
          case FieldRule::Number:
            checkNumberValue(item, role, name, entryPath);
            // Numbers and durations are scalars and are stored as they are once checked.
            copy->entries().emplace_back(std::move(keyCopy), item);
            continue;
          case FieldRule::Duration:
            checkDurationValue(item, entryPath);
            copy->entries().emplace_back(std::move(keyCopy), item);
            continue;
          case FieldRule::Subframes:
            copy->entries().emplace_back(std::move(keyCopy),
                                         copyChecked(item, Role::Subframes, level + 1, entryPath));
            continue;
          case FieldRule::Extra:
            break;
        }
      }
      // The source's keys are distinct already.
      copy->entries().emplace_back(std::move(keyCopy), copyChecked(item, Role::Plain, level + 1, entryPath));
    }
    // As in recordFromPython, missing keys are reported only after every field has passed.
    if (isRecordRole(role)) checkRequiredKeys(*copy, role, path);
    return Value(copy);
  }
  // Scalars and byte strings: byte strings are never changed in place, so
  // the copy may share them.
  return value;
}

// Scalars become new Python objects, and bytes come back as bytes, never str. Tuples are converted
// eagerly into Python tuples. Lists and dicts become views over the document's containers, so
// edits through them change the document.
py::object toPython(const Value& value, Role role, int level) {
  switch (value.type()) {
    case Value::Type::None:
      return py::none();
    case Value::Type::Bool:
      return py::bool_(value.asBool());
    case Value::Type::Int:
      // PyLong_FromLongLong returns a new reference, which the object takes over.
      return py::reinterpret_steal<py::object>(PyLong_FromLongLong(value.asInt()));
    case Value::Type::BigInt: {
      // The inverse of intFromPython: int.from_bytes reads the little-endian signed bytes.
      py::object intType = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyLong_Type));
      return intType.attr("from_bytes")(py::bytes(value.asBigInt().le_bytes), "little",
                                        py::arg("signed") = true);
    }
    case Value::Type::Real:
      return py::float_(value.asReal());
    case Value::Type::Bytes: {
      const Bytes& bytes = value.asBytes();
      return py::bytes(bytes.data(), bytes.size());
    }
    case Value::Type::Tuple: {
      const Tuple items = value.asTuple();
      py::tuple out(items.size());
      for (size_t i = 0; i < items.size(); ++i) out[i] = toPython(items[i], Role::Plain, level + 1);
      return std::move(out);
    }
    case Value::Type::List:
      // fittingRole falls back to Plain when the role needs a different container type.
      return py::cast(ListView{value.listPtr(), fittingRole(role, value), level});
    case Value::Type::Dict:
      return py::cast(DictView{value.dictPtr(), fittingRole(role, value), level});
  }
  // Reached only for a type value outside the listed cases.
  throw std::logic_error("unknown value type");
}

Value keyFromPython(py::handle key) {
  Value scalar;
  if (scalarFromPython(key, &scalar)) return scalar;
  if (PyTuple_Check(key.ptr())) {
    // Tuples are hashable only when their items are.
    if (PyObject_Hash(key.ptr()) == -1) throw py::error_already_set();
    StorePath path{"key"};
    // Tuple keys are converted at level 1 under the path "key".
    return tupleFromPython(key, 1, path);
  }
  throw py::type_error(std::string("unhashable type: '") + pyTypeName(key) + "'");
}

py::object keyToPython(const Value& key) {
  if (key.isBytes()) {
    const Bytes& bytes = key.asBytes();
    // Bytes keys that decode strictly as UTF-8 become str; otherwise the error is cleared and the
    // key comes back as bytes.
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "strict");
    if (text) return py::reinterpret_steal<py::object>(text);
    PyErr_Clear();
  }
  return toPython(key, Role::Plain, 0);
}

}  // namespace qorl::python
