/*
 * Converts between frame durations in milliseconds and GIF delays in hundredths of a second,
 * keeping each result within its allowed range.
 */
#include "pictures/gif_timing.h"

#include <algorithm>

#include "model/frame_timing.h"

namespace qorl::pictures {

namespace {

constexpr int64_t kShortestGifDelay = 2;  // what viewers play as written
constexpr int64_t kLongestGifDelay = 65535;

}  // namespace

int gifDelayFromDuration(int64_t milliseconds) {
  // Adding 5 before dividing rounds halves up, so 25 ms gives 30 / 10 = 3.
  const int64_t centiseconds = milliseconds < 0 ? 0 : (milliseconds + 5) / 10;
  return int(std::clamp(centiseconds, kShortestGifDelay, kLongestGifDelay));
}

int64_t durationFromGifDelay(int centiseconds) {
  if (centiseconds < kShortestGifDelay) return kDefaultFrameDurationMs;
  return std::clamp(int64_t{centiseconds} * 10, kMinFrameDurationMs, kMaxFrameDurationMs);
}

}  // namespace qorl::pictures
