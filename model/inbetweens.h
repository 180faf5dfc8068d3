// In-betweens: the frames between two key frames, their values moved from
// the first key frame's towards the second's along an easing curve.
//
// The k-th subframe of the first key frame is paired with the k-th of the
// second. In-between i of n (i = 1..n) uses t = e(i / (n + 1)):
//   x, y, red, green, blue, alpha   a + (b - a) t, rounded half away from
//                                   zero (colours and alpha then kept to
//                                   0..255)
//   scaleX, scaleY                  a + (b - a) t, as reals
//   imageNum, rgba, direction       the first key frame's for t < 0.5, the
//                                   second's from 0.5 on
//   extraX, extraY                  as x, unless either key frame holds the
//                                   unset value 99999: then the first's
//   anything else                   the first key frame's
// Subframes without a partner (the key frames hold different numbers of
// them) are shown whole: the first key frame's in the first half of the
// in-betweens (2 i <= n), the second's in the rest.
#pragma once

#include <string>

#include "model/value.h"

namespace qorl {

enum class Easing { Linear, EaseIn, EaseOut, EaseInOut };

constexpr int kMaxInbetweens = 100;

// "linear", "ease in", "ease out" or "ease in-out"; anything else throws
// std::invalid_argument naming the choices.
Easing easingNamed(const std::string& name);

// The `count` (1 to kMaxInbetweens) frame records between key frames `first`
// and `second`, new records sharing nothing with either. Throws
// std::invalid_argument for a count out of range and SpriteError for a key
// frame that is not a frame record.
List inbetweenFrames(const Value& first, const Value& second, int count, Easing easing);

}  // namespace qorl
