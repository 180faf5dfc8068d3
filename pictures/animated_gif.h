// Animated GIF files: every frame the same size, one delay for all,
// looping forever. Transparent pixels (alpha below 128) stay transparent,
// and each frame shows exactly its own pixels, never the frame before it
// through a transparent one (gif_encoder.h says how the file is made).
#pragma once

#include <string>
#include <vector>

#include "pictures/picture_io.h"

namespace qorl::pictures {

// Delays are stored in hundredths of a second; 10 ms to 655350 ms.
constexpr int kMinGifDelayMs = 10;
constexpr int kMaxGifDelayMs = 655350;

// The whole file. PictureError for no frames, frames of different sizes, a
// side above 65535 or a delay outside the range above.
std::string encodeAnimatedGif(const std::vector<Picture>& frames, int delayMs);
void saveAnimatedGif(const std::string& path, const std::vector<Picture>& frames, int delayMs);

}  // namespace qorl::pictures
