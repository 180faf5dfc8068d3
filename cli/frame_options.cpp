/*
 * Parses the values of the frame-drawing options from their command-line text. Each parser accepts
 * a value only if it uses the whole string, and otherwise throws a UsageError that names the
 * option and quotes the rejected text. runReported turns that error into exit status 2.
 */
#include "cli/frame_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "pictures/frame_renderer.h"

namespace qorl::cli {

namespace {

// std::from_chars takes no leading whitespace or '+' sign, and it reports an error on overflow of
// int64_t. A trailing character such as the 'a' in "12a" leaves ptr short of end, so the text is
// rejected. The empty-text check makes "" fail as well.
std::optional<int64_t> wholeNumber(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

// Both bounds are inclusive, so with low 0 and high 10, "10" passes and "11" or "-1" throws.
int64_t parseWholeNumber(const std::string& option, const std::string& text, int64_t low, int64_t high) {
  const std::optional<int64_t> value = wholeNumber(text);
  if (!value || *value < low || *value > high) {
    throw UsageError(option + " needs a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + text + "\"");
  }
  return *value;
}

// The text is split at the first 'x'. "64x32" gives 64 by 32. "64x" has an empty height, and
// "64x32x1" leaves "32x1" as the height, so both fail, as does text with no 'x'.
FrameSize parseFrameSize(const std::string& text) {
  const size_t x = text.find('x');
  const std::optional<int64_t> w = x == std::string::npos ? std::nullopt : wholeNumber(text.substr(0, x));
  const std::optional<int64_t> h = x == std::string::npos ? std::nullopt : wholeNumber(text.substr(x + 1));
  constexpr int64_t kMax = pictures::kMaxFrameSide;
  if (!w || !h || *w < 1 || *h < 1 || *w > kMax || *h > kMax) {
    throw UsageError("--size needs WIDTHxHEIGHT, each from 1 to " + std::to_string(kMax) + ", not \"" + text +
                     "\"");
  }
  return {static_cast<int>(*w), static_cast<int>(*h)};
}

// The text must be a finite number (strtod also allows leading whitespace). Zero and negative
// zooms pass here, and "inf" or "nan" are rejected by isfinite.
double parseZoom(const std::string& text) {
  char* end = nullptr;
  const double zoom = text.empty() ? NAN : std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(zoom)) {
    throw UsageError("--zoom needs a number, not \"" + text + "\"");
  }
  return zoom;
}

// This is the same check as parseZoom, with the added rule that the scale must be above 0.
double parseScale(const std::string& text) {
  char* end = nullptr;
  const double scale = text.empty() ? NAN : std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(scale) || scale <= 0)
    throw UsageError("--scale needs a number above 0, not \"" + text + "\"");
  return scale;
}

TextureFilter parseFilter(const std::string& text) {
  if (const std::optional<TextureFilter> filter = textureFilterNamed(text)) return *filter;
  throw UsageError("--filter needs nearest or linear, not \"" + text + "\"");
}

}  // namespace qorl::cli
