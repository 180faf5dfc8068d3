// Frame durations and GIF delays. A frame lasts 1 to 65535 ms; a GIF frame's
// delay counts hundredths of a second.
#pragma once

#include <cstdint>

namespace qorl::pictures {

// The delay written for a frame of `milliseconds`: rounded to the nearest
// hundredth (halves up), never below 2, since viewers play 0 and 1 as a
// tenth of a second (so 1 to 14 ms give 2), never above 65535.
int gifDelayFromDuration(int64_t milliseconds);

// The duration of a GIF frame read with `centiseconds` of delay: ten
// milliseconds each, kept to 1..65535. A delay of 0 or 1 is played as
// browsers play it, for 100 ms: files meant for them rely on that.
int64_t durationFromGifDelay(int centiseconds);

}  // namespace qorl::pictures
