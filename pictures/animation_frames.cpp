/*
 * Rejects a frame list before an animation encoder uses it. A PictureError names the format and
 * the first problem found; a normal return means the frames can be encoded.
 */
#include "pictures/animation_frames.h"

namespace qorl::pictures {

void checkAnimationFrames(const std::vector<Picture>& frames, const std::vector<int>& durationsMs,
                          const std::string& format, int minDurationMs, int maxDurationMs) {
  // Empty is rejected first, which is why frame 0 can be read below.
  if (frames.empty()) throw PictureError(format + " needs at least one frame");
  if (durationsMs.size() != frames.size()) {
    throw PictureError(format + " needs one duration per frame: " + std::to_string(frames.size()) +
                       " frames, " + std::to_string(durationsMs.size()) + " durations");
  }
  // Each frame is checked in order: first its own form, then its size against frame 1, then its
  // duration. So the error reports the earliest bad frame, and frame 1 always matches its own
  // size.
  for (size_t i = 0; i < frames.size(); ++i) {
    checkPicture(frames[i], "frame " + std::to_string(i + 1));
    if (frames[i].width != frames[0].width || frames[i].height != frames[0].height) {
      throw PictureError("frame " + std::to_string(i + 1) + " is " + std::to_string(frames[i].width) + "x" +
                         std::to_string(frames[i].height) + ", but frame 1 is " +
                         std::to_string(frames[0].width) + "x" + std::to_string(frames[0].height) +
                         ": all frames of " + format + " share one size");
    }
    if (durationsMs[i] < minDurationMs || durationsMs[i] > maxDurationMs) {
      throw PictureError("a frame duration of " + format + " must be from " + std::to_string(minDurationMs) +
                         " to " + std::to_string(maxDurationMs) + " ms, not " +
                         std::to_string(durationsMs[i]));
    }
  }
}

}  // namespace qorl::pictures
