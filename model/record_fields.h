// The numeric fields of frame and subframe records: one table per record
// that the document's checks and defaults, the drawing, the renderer, the
// parameter list and the Python views all read. The order is the file
// format's (records are written with their keys in this order) and the
// parameter list's rows; the descriptions are the texts the list shows.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace qorl {

// What a field holds, and so how the parameter list reads an edit of it.
enum class FieldKind {
  Integer,     // any whole number
  ColourByte,  // a whole number from 0 to 255
  Real,        // a real number
  Flag,        // a whole number read as zero or not; shown, never edited in place
};

// How an in-between's field moves from the first key frame's value a to the
// second's b at t (model/inbetweens.h).
enum class InbetweenRule {
  Rounded,             // a + (b - a) t, rounded half away from zero
  Colour,              // rounded, then kept to 0..255
  Real,                // a + (b - a) t as a real
  Switch,              // a until t = 0.5, b from there
  RoundedUnlessUnset,  // rounded, unless either holds the unset value (then a)
};

struct RecordField {
  const char* key;
  FieldKind kind;
  double defaultValue;  // stored as an integer unless the kind is Real
  const char* description;
  InbetweenRule inbetween;
};

inline constexpr std::array<RecordField, 11> kSubframeFields = {{
    {"x", FieldKind::Integer, 0, "Pos X", InbetweenRule::Rounded},
    {"y", FieldKind::Integer, 0, "Pos Y", InbetweenRule::Rounded},
    {"imageNum", FieldKind::Integer, 0, "Image num", InbetweenRule::Switch},
    {"direction", FieldKind::Integer, 0, "Direction", InbetweenRule::Switch},
    {"red", FieldKind::ColourByte, 255, "Red", InbetweenRule::Colour},
    {"green", FieldKind::ColourByte, 255, "Green", InbetweenRule::Colour},
    {"blue", FieldKind::ColourByte, 255, "Blue", InbetweenRule::Colour},
    {"alpha", FieldKind::ColourByte, 255, "Alpha", InbetweenRule::Colour},
    {"scaleX", FieldKind::Real, 1.0, "Scale X", InbetweenRule::Real},
    {"scaleY", FieldKind::Real, 1.0, "Scale Y", InbetweenRule::Real},
    {"rgba", FieldKind::Flag, 0, "RGBA?", InbetweenRule::Switch},
}};

// A frame's numeric fields; its third key, "subframes", holds the list of
// subframe records. Their default is also the "unset" value.
inline constexpr std::array<RecordField, 2> kFrameFields = {{
    {"extraX", FieldKind::Integer, 99999, "Extra X", InbetweenRule::RoundedUnlessUnset},
    {"extraY", FieldKind::Integer, 99999, "Extra Y", InbetweenRule::RoundedUnlessUnset},
}};
inline constexpr const char* kSubframesKey = "subframes";

namespace detail {

template <size_t N>
constexpr std::array<const char*, N> keysOf(const std::array<RecordField, N>& fields) {
  std::array<const char*, N> keys{};
  for (size_t i = 0; i < N; ++i) keys[i] = fields[i].key;
  return keys;
}

}  // namespace detail

// The position of `key` in kSubframeFields; std::invalid_argument when it is
// none of them. Used for a constant, an unknown key fails to compile, so
// code that names a field by its key cannot misspell it.
constexpr size_t subframeFieldIndex(std::string_view key) {
  for (size_t i = 0; i < kSubframeFields.size(); ++i)
    if (std::string_view(kSubframeFields[i].key) == key) return i;
  throw std::invalid_argument("not a subframe field");
}

// The subframe field named `key`, or null.
constexpr const RecordField* findSubframeField(std::string_view key) {
  for (const RecordField& field : kSubframeFields)
    if (std::string_view(field.key) == key) return &field;
  return nullptr;
}

// The keys alone, in the same order.
inline constexpr std::array<const char*, kSubframeFields.size()> kSubframeKeys =
    detail::keysOf(kSubframeFields);
inline constexpr std::array<const char*, kFrameFields.size() + 1> kFrameKeys = {
    kFrameFields[0].key, kFrameFields[1].key, kSubframesKey};

}  // namespace qorl
