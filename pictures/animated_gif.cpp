#include "pictures/animated_gif.h"

#include "pictures/gif_encoder.h"

namespace qorl::pictures {

std::string encodeAnimatedGif(const std::vector<Picture>& frames, const std::vector<int>& durationsMs) {
  if (frames.empty()) throw PictureError("an animated GIF needs at least one frame");
  if (durationsMs.size() != frames.size()) {
    throw PictureError("an animated GIF needs one duration per frame: " + std::to_string(frames.size()) +
                       " frames, " + std::to_string(durationsMs.size()) + " durations");
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    checkPicture(frames[i], "frame " + std::to_string(i + 1));
    if (frames[i].width != frames[0].width || frames[i].height != frames[0].height) {
      throw PictureError("frame " + std::to_string(i + 1) + " is " + std::to_string(frames[i].width) + "x" +
                         std::to_string(frames[i].height) + ", but frame 1 is " +
                         std::to_string(frames[0].width) + "x" + std::to_string(frames[0].height) +
                         ": all frames of a GIF share one size");
    }
    if (durationsMs[i] < kMinGifDelayMs || durationsMs[i] > kMaxGifDelayMs) {
      throw PictureError("a GIF frame delay must be from " + std::to_string(kMinGifDelayMs) + " to " +
                         std::to_string(kMaxGifDelayMs) + " ms, not " + std::to_string(durationsMs[i]));
    }
  }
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
