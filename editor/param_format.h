// The parameter list's text side, kept free of the toolkit so it can be
// tested on its own: which rows a frame or subframe shows, how a value is
// written into a row, how an in-place edit is read back, and the arithmetic
// of a drag step on the view.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/value.h"

namespace qorl {

// How an in-place edit of a parameter row is read.
enum class ParamKind {
  Integer,     // any whole number
  ColourByte,  // a whole number 0..255
  Real,        // a decimal real
  Ignored,     // any text accepted, nothing stored
};

struct ParamRow {
  const char* key;
  const char* description;
  ParamKind kind;
};

// The eleven rows shown for a subframe, in list order.
extern const std::array<ParamRow, 11> kSubframeParamRows;
// The two rows shown for the frame itself ("Frame info").
extern const std::array<ParamRow, 2> kFrameParamRows;

// Rows of the subframe parameter list that drags read and write.
constexpr long kPosXRow = 0;
constexpr long kPosYRow = 1;
constexpr long kScaleXRow = 8;
constexpr long kScaleYRow = 9;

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
