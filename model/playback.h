// The order and timing of frames while an animation plays, as plain time
// arithmetic on the caller's clock (milliseconds), so that it can be driven
// by a real timer or a test's fake clock alike.
//
// Each frame stays for its own duration divided by the speed. Times are
// counted from the start of the playback, not from when a timer happened to
// fire, so lateness does not add up: a late tick shows the frame whose time
// it is (skipping any whose time has already passed).
//
// Modes: Once plays the frames in order and stops after the last one's
// time; Loop starts again at the first; PingPong goes forward, then
// backward, and forward again, without showing the end frames twice in a
// row (0 1 2 1 0 1 2 ...).
#pragma once

#include <cstdint>
#include <functional>

namespace qorl {

enum class PlaybackMode { Once, Loop, PingPong };

class Playback {
 public:
  // The duration of frame i in milliseconds, at speed 1.
  using Durations = std::function<int64_t(int frame)>;

  // Starts at `firstFrame` of `frameCount` frames at time `now`.
  void start(PlaybackMode mode, int frameCount, Durations durations, int64_t now, int firstFrame = 0);
  void stop() { running_ = false; }

  // Changes the order from the next frame on (a loop told to stop at the
  // end, say); the current frame keeps its time.
  void setMode(PlaybackMode mode) { mode_ = mode; }
  // Goes on from `frame` of `frameCount` frames (the user chose another
  // frame, or the animation changed): it shows until the current due time,
  // then playback carries on from it. A ping-pong keeps its direction.
  void follow(int frame, int frameCount);

  bool running() const { return running_; }
  PlaybackMode mode() const { return mode_; }
  int frame() const { return frame_; }
  // When the current frame's time ends; meaningless when not running.
  int64_t nextDue() const { return due_; }

  // The playback speed (0.25 to 4; 1 by default): durations are divided by
  // it from the next frame on.
  void setSpeed(double speed);
  double speed() const { return speed_; }

  // Moves to the frame whose time it is at `now`. Returns true when the
  // frame shown changed or the playback ended (Once, past the last frame).
  bool advance(int64_t now);

 private:
  int64_t scaled(int frame) const;
  // The frame after the current one, or -1 when a Once playback ends.
  int following();

  PlaybackMode mode_ = PlaybackMode::Loop;
  Durations durations_;
  int frameCount_ = 0;
  int frame_ = 0;
  int step_ = 1;  // +1 forward, -1 backward (PingPong)
  int64_t due_ = 0;
  double speed_ = 1.0;
  bool running_ = false;
};

}  // namespace qorl
