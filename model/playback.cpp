/*
 * Drives Playback's frame order and timing. start sets the frame and the first due time, and
 * advance repeatedly asks following() for the next frame and adds that frame's scaled duration to
 * the due time. follow moves the frame while keeping the due time and the ping-pong direction.
 */
#include "model/playback.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace qorl {

void Playback::start(PlaybackMode mode, int frameCount, Durations durations, int64_t now, int firstFrame) {
  if (frameCount < 1) throw std::invalid_argument("nothing to play: the animation has no frames");
  mode_ = mode;
  frameCount_ = frameCount;
  durations_ = std::move(durations);
  frame_ = std::clamp(firstFrame, 0, frameCount - 1);
  step_ = 1;
  due_ = now + scaled(frame_);
  running_ = true;
}

void Playback::follow(int frame, int frameCount) {
  if (frameCount < 1) throw std::invalid_argument("nothing to play: the animation has no frames");
  frameCount_ = frameCount;
  frame_ = std::clamp(frame, 0, frameCount - 1);
}

void Playback::setSpeed(double speed) {
  // Written as a negated range test so that NaN is refused too.
  if (!(speed >= 0.25 && speed <= 4.0))
    throw std::out_of_range("the playback speed is 0.25 to 4, not " + std::to_string(speed));
  speed_ = speed;
}

int64_t Playback::scaled(int frame) const {
  const double ms = static_cast<double>(durations_ ? durations_(frame) : 100) / speed_;
  // Without durations each frame lasts 100 ms. The 1 ms floor keeps due_ growing, so the loop in
  // advance ends. Example: 50 ms at speed 4 is 12.5, rounded to 13.
  return std::max<int64_t>(1, std::llround(ms));
}

int Playback::following() {
  if (frameCount_ == 1) return mode_ == PlaybackMode::Once ? -1 : 0;
  switch (mode_) {
    case PlaybackMode::Once:
      return frame_ + 1 < frameCount_ ? frame_ + 1 : -1;
    case PlaybackMode::Loop:
      return (frame_ + 1) % frameCount_;
    case PlaybackMode::PingPong:
      if (frame_ + step_ < 0 || frame_ + step_ >= frameCount_) step_ = -step_;
      return frame_ + step_;
  }
  return -1;
}

bool Playback::advance(int64_t now) {
  if (!running_ || now < due_) return false;
  const int before = frame_;
  while (running_ && now >= due_) {
    const int next = following();
    if (next < 0) {
      running_ = false;
      return true;
    }
    frame_ = next;
    due_ += scaled(frame_);
  }
  // A late tick that wraps round to the frame it started from reports no change, while a single
  // frame reports true each time its due time passes.
  return frame_ != before || frameCount_ == 1;
}

}  // namespace qorl
