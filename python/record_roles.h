// What a list or dictionary of the document stands for, as far as Python
// may change it. A view knows the role of the container it shows, so that
// storing into the animation tree keeps it well formed: animations are lists
// of frame records, a frame record has "extraX", "extraY" and "subframes"
// (and may have "duration"),
// a subframe record has its eleven numeric fields. Everything outside the
// animation tree is plain data that takes any value.
#pragma once

#include <string>

#include "model/value.h"

namespace qorl::python {

enum class Role {
  Plain,
  Animations,  // the sprite's `animations` list: items are animations
  Animation,   // a list of frame records
  Frame,       // a frame record
  Subframes,   // a frame's "subframes" list: items are subframe records
  Subframe,    // a subframe record
};

// The role of the sprite attribute `name`.
Role attributeRole(const std::string& name);
// The role of the items of a list with role `list`.
Role itemRole(Role list);
// The role of the value under `key` in a dictionary with role `dict`.
Role fieldRole(Role dict, const Value& key);

bool isListRole(Role role);
bool isRecordRole(Role role);  // Frame or Subframe

// `role` when the value has the container type the role needs, else Plain:
// reading never fails on a document that breaks the rules.
Role fittingRole(Role role, const Value& value);

// What the editor requires of the field `key` of a record.
enum class FieldRule {
  Extra,      // a key the editor does not know: any value
  Number,     // an int or a float
  Duration,   // a frame's optional "duration": a whole number of ms, 1 to 65535
  Subframes,  // a list of subframe records
};
FieldRule recordFieldRule(Role record, const std::string& key);

// The keys every record of the role has, in the editor's order.
const char* const* requiredKeys(Role record, size_t* count);

// "a frame record", "a subframe record", "an animation (...)", ...
const char* roleName(Role role);

}  // namespace qorl::python
