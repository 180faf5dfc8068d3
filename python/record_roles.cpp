/*
 * Decides what each container in the document's animation tree stands for and what its fields must
 * hold. Callers start at attributeRole for a sprite attribute and step down with itemRole for list
 * items and fieldRole for dict values, so roles follow the chain Animations, Animation, Frame,
 * Subframes, Subframe; any other step gives Plain. fittingRole drops a role when the value is not
 * the container it needs. recordFieldRule, requiredKeys and roleName supply the checks and wording
 * the converters use.
 */
#include "python/record_roles.h"

#include "model/frame_timing.h"
#include "model/record_fields.h"

namespace qorl::python {

Role attributeRole(const std::string& name) { return name == "animations" ? Role::Animations : Role::Plain; }

Role itemRole(Role list) {
  switch (list) {
    case Role::Animations:
      return Role::Animation;
    case Role::Animation:
      return Role::Frame;
    case Role::Subframes:
      return Role::Subframe;
    default:
      return Role::Plain;
  }
}

Role fieldRole(Role dict, const Value& key) {
  // Only a frame's bytes key equal to kSubframesKey leads further into the tree; a frame's numeric
  // fields hold scalars, so they stay Plain.
  if (dict != Role::Frame || !key.isBytes()) return Role::Plain;
  return key.asBytes() == kSubframesKey ? Role::Subframes : Role::Plain;
}

bool isListRole(Role role) {
  return role == Role::Animations || role == Role::Animation || role == Role::Subframes;
}

bool isRecordRole(Role role) { return role == Role::Frame || role == Role::Subframe; }

Role fittingRole(Role role, const Value& value) {
  if (isListRole(role)) return value.isList() ? role : Role::Plain;
  if (isRecordRole(role)) return value.isDict() ? role : Role::Plain;
  return Role::Plain;
}

FieldRule recordFieldRule(Role record, const std::string& key) {
  if (record == Role::Frame) {
    // The subframes and duration keys are tested before the kFrameFields scan, so their special
    // rules take precedence.
    if (key == kSubframesKey) return FieldRule::Subframes;
    if (key == kFrameDurationKey) return FieldRule::Duration;
    for (const RecordField& field : kFrameFields)
      if (key == field.key) return FieldRule::Number;
  } else if (record == Role::Subframe) {
    if (findSubframeField(key)) return FieldRule::Number;
  }
  return FieldRule::Extra;
}

// Non-record roles give a count of 0 and a null pointer, so a caller looping up to the count never
// reads it.
const char* const* requiredKeys(Role record, size_t* count) {
  if (record == Role::Frame) {
    *count = kFrameKeys.size();
    return kFrameKeys.data();
  }
  if (record == Role::Subframe) {
    *count = kSubframeKeys.size();
    return kSubframeKeys.data();
  }
  *count = 0;
  return nullptr;
}

const char* roleName(Role role) {
  switch (role) {
    case Role::Animations:
      return "a list of animations";
    case Role::Animation:
      return "an animation (a list of frame records)";
    case Role::Frame:
      return "a frame record";
    case Role::Subframes:
      return "a list of subframe records";
    case Role::Subframe:
      return "a subframe record";
    // Plain breaks out to the generic wording below.
    case Role::Plain:
      break;
  }
  return "a value";
}

}  // namespace qorl::python
