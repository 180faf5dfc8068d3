/*
 * Checks frames against GIF's duration range, then hands them to the GIF encoder. The single-delay
 * overload expands one delay into one entry per frame, and saving writes the encoded bytes over
 * the path.
 */
#include "pictures/animated_gif.h"

#include "pictures/animation_frames.h"
#include "pictures/gif_encoder.h"

namespace qorl::pictures {

std::string encodeAnimatedGif(const std::vector<Picture>& frames, const std::vector<int>& durationsMs) {
  checkAnimationFrames(frames, durationsMs, "an animated GIF", kMinGifDelayMs, kMaxGifDelayMs);
  return encodeGifAnimation(frames, durationsMs);
}

std::string encodeAnimatedGif(const std::vector<Picture>& frames, int delayMs) {
  return encodeAnimatedGif(frames, std::vector<int>(frames.size(), delayMs));
}

void saveAnimatedGif(const std::string& path, const std::vector<Picture>& frames,
                     const std::vector<int>& durationsMs) {
  replaceFile(path, encodeAnimatedGif(frames, durationsMs));
}

}  // namespace qorl::pictures
