// The parameter list's text side, kept free of the toolkit so it can be
// tested on its own: which rows a frame or subframe shows, how a value is
// written into a row, how an in-place edit is read back, and the arithmetic
// of a drag step on the view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/record_fields.h"
#include "model/value.h"

namespace qorl {

// The list's rows are the records' fields, in the table's order, with its
// descriptions; a field's kind says how an in-place edit of it is read.
using ParamRow = RecordField;
// The eleven rows shown for a subframe, and the two shown for the frame
// itself ("Frame info").
inline constexpr const auto& kSubframeParamRows = kSubframeFields;
inline constexpr const auto& kFrameParamRows = kFrameFields;

// After the frame's own fields, "Frame info" shows its duration (100 for a
// frame without the key); of the frame's rows only this one is edited in
// place.
constexpr long kFrameDurationRow = static_cast<long>(kFrameFields.size());
inline constexpr const char* kFrameDurationDescription = "Duration (ms)";

// Rows of the subframe parameter list that drags read and write.
constexpr long kPosXRow = subframeFieldIndex("x");
constexpr long kPosYRow = subframeFieldIndex("y");
constexpr long kScaleXRow = subframeFieldIndex("scaleX");
constexpr long kScaleYRow = subframeFieldIndex("scaleY");

// Text of a value as the parameter list shows it. Integers in plain
// decimal; reals to 12 significant digits with ".0" added when the text
// would otherwise read as an integer; other values as Python's str() would.
std::string formatParamValue(const Value& value);
std::string formatReal(double value);

// Both accept blanks (space, tab, newline, CR, VT, FF) around the number.
// Integer: optional sign and decimal digits; refused beyond 64 bits.
std::optional<int64_t> parseIntegerText(std::string_view text);
// Real: optional sign, digits with an optional fraction, optional exponent;
// refused when it does not fit a finite double.
std::optional<double> parseRealText(std::string_view text);

// What an in-place edit of subframe row `row` should do.
struct ParamEdit {
  enum class Action { Veto, Store, StoreNothing };
  Action action = Action::Veto;
  Value value;  // the value to store under kSubframeParamRows[row].key
};
ParamEdit parseSubframeEdit(long row, std::string_view text);
// An edit of the "Duration (ms)" row: a whole number from 1 to 65535, else
// vetoed.
ParamEdit parseDurationEdit(std::string_view text);

// What a drag step does with the modifiers held.
enum class DragMode { Nothing, Move, Scale };
DragMode dragModeFor(bool alt, bool control, bool shift);

// One drag step, computed from the texts the list shows. Empty when a text
// does not parse (or the result would not fit), so nothing is stored.
std::optional<std::pair<int64_t, int64_t>> dragPosition(std::string_view xText, std::string_view yText,
                                                        int64_t dx, int64_t dy);
std::optional<std::pair<double, double>> dragScale(std::string_view scaleXText, std::string_view scaleYText,
                                                   int64_t dx, int64_t dy);

// One scale step per pixel of pointer movement.
constexpr double kScalePerPixel = 0.01;

}  // namespace qorl
