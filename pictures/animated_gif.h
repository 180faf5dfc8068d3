// Animated GIF files: every frame the same size and shown for its own
// duration, looping forever. Transparent pixels (alpha below 128) stay transparent,
// and each frame shows exactly its own pixels, never the frame before it
// through a transparent one (gif_encoder.h says how the file is made).
#pragma once

#include <string>
#include <vector>

#include "pictures/picture_io.h"

namespace qorl::pictures {

// Durations a GIF frame may be given: they are stored in hundredths of a
// second, at least 2 (gif_timing.h), so 1 ms is written as 20.
constexpr int kMinGifDelayMs = 1;
constexpr int kMaxGifDelayMs = 655350;

// The whole file, frame k shown for durationsMs[k]. PictureError for no
// frames, frames of different sizes, a side above 65535, a duration outside
// the range above, or not one duration per frame.
std::string encodeAnimatedGif(const std::vector<Picture>& frames, const std::vector<int>& durationsMs);
// Every frame shown for `delayMs`.
std::string encodeAnimatedGif(const std::vector<Picture>& frames, int delayMs);
void saveAnimatedGif(const std::string& path, const std::vector<Picture>& frames,
                     const std::vector<int>& durationsMs);

}  // namespace qorl::pictures
