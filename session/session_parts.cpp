/*
 * Implements the non-inline members of the session's state parts: the document's display name, the
 * texts and values of the subframe and parameter lists, and the arithmetic that drags apply to
 * positions and scales. The list functions rebuild their vectors from empty on each call, and they
 * keep paramTexts, paramDescriptions and paramValues the same length, so one row index addresses
 * all three. The gesture helpers return nullopt when a stored value has an unusable kind or when
 * the result would overflow or stop being finite.
 */
#include "session/session_parts.h"

#include <cmath>

#include "format/recovery_store.h"
#include "model/frame_timing.h"
#include "session/param_format.h"

namespace qorl {

DocumentState::DocumentState() = default;
DocumentState::~DocumentState() = default;

std::string DocumentState::name() const {
  if (path.empty()) return "Untitled";
  // Keeps what follows the last slash: "art/hero.qorl" gives "hero.qorl", and a path with no slash
  // is returned whole.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ListPresentation::showSubframes(const Value* frame) {
  subframeRows.clear();
  if (!frame) return;
  // Row 0 is always "Frame info", and subframe i is row i+1. A frame with three subframes gives
  // four rows.
  subframeRows.push_back("Frame info");
  const size_t count = recordField(*frame, "subframes").asList().size();
  for (size_t i = 0; i < count; ++i) subframeRows.push_back("Subframe " + std::to_string(i + 1));
}

void ListPresentation::showParams(const Value* frame, int row) {
  paramTexts.clear();
  paramDescriptions.clear();
  paramValues.clear();
  if (!frame) return;
  // Pushes to all three vectors at once, which keeps them the same length.
  auto addRow = [this](const ParamRow& param, const Value& record) {
    const Value& value = recordField(record, param.key);
    paramTexts.push_back(formatParamValue(value));
    paramDescriptions.push_back(param.description);
    paramValues.push_back(value);
  };
  if (row == 0) {
    for (const auto& param : kFrameParamRows) addRow(param, *frame);
    // The duration is computed from the frame rather than read from a field, and it is added as
    // the last row after the frame's own fields.
    const int64_t duration = frameDuration(*frame);
    paramTexts.push_back(std::to_string(duration));
    paramDescriptions.push_back(kFrameDurationDescription);
    paramValues.push_back(Value(duration));
    return;
  }
  const List& subframes = recordField(*frame, "subframes").asList();
  // A row that is negative or past the last subframe leaves all three lists empty.
  if (row >= 1 && static_cast<size_t>(row) <= subframes.size())
    for (const auto& param : kSubframeParamRows) addRow(param, subframes[row - 1]);
}

std::optional<std::pair<int64_t, int64_t>> Gestures::movedPosition(const Value& x, const Value& y, int64_t dx,
                                                                   int64_t dy) {
  if (!x.isInt() || !y.isInt()) return std::nullopt;
  int64_t nx, ny;
  // Checked addition: x equal to INT64_MAX with dx 1 overflows and yields nullopt instead of
  // wrapping around.
  if (__builtin_add_overflow(x.asInt(), dx, &nx) || __builtin_add_overflow(y.asInt(), dy, &ny))
    return std::nullopt;
  return std::make_pair(nx, ny);
}

namespace {

// A scale as a real: whole numbers of any size and finite reals; a truth
// value or anything else is no scale to drag.
std::optional<double> scaleOf(const Value& value) {
  if (value.isInt()) return static_cast<double>(value.asInt());
  if (value.isReal() && std::isfinite(value.asReal())) return value.asReal();
  // A big integer is turned into a real through its shown text.
  if (value.isBigInt()) return parseRealText(formatParamValue(value));
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<double, double>> Gestures::scaledBy(const Value& scaleX, const Value& scaleY,
                                                            int64_t dx, int64_t dy) {
  const auto sx = scaleOf(scaleX), sy = scaleOf(scaleY);
  if (!sx || !sy) return std::nullopt;
  const double nx = *sx + kScalePerPixel * static_cast<double>(dx);
  const double ny = *sy + kScalePerPixel * static_cast<double>(dy);
  // A huge scale plus the drag's change can reach infinity, and that is refused here.
  if (!std::isfinite(nx) || !std::isfinite(ny)) return std::nullopt;
  return std::make_pair(nx, ny);
}

}  // namespace qorl
