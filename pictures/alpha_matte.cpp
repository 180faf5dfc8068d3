/*
 * Counts and pre-blends the partly transparent pixels of RGBA frames; blendOverMatte keeps alpha,
 * so counting before or after it gives the same numbers.
 */
#include "pictures/alpha_matte.h"

namespace qorl::pictures {

ThresholdedPixels countThresholded(const std::vector<Picture>& frames) {
  ThresholdedPixels count;
  for (const Picture& frame : frames)
    for (size_t i = 3; i < frame.rgba.size(); i += 4) {
      const int alpha = uint8_t(frame.rgba[i]);
      if (alpha == 0 || alpha == 255) continue;
      ++(alpha < kGifAlphaThreshold ? count.dropped : count.madeSolid);
    }
  return count;
}

void blendOverMatte(std::vector<Picture>& frames, MatteColour matte) {
  const uint8_t background[3] = {matte.red, matte.green, matte.blue};
  for (Picture& frame : frames)
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
      const int alpha = uint8_t(frame.rgba[i + 3]);
      if (alpha == 0 || alpha == 255) continue;
      for (size_t c = 0; c < 3; ++c) {
        const int colour = uint8_t(frame.rgba[i + c]);
        // This is a rounded integer blend: colour 200 at alpha 128 over a background of 0 gives
        // (25600 + 0 + 127) / 255 = 100.
        frame.rgba[i + c] = char((colour * alpha + background[c] * (255 - alpha) + 127) / 255);
      }
    }
}

}  // namespace qorl::pictures
