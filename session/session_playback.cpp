#include <algorithm>
#include <stdexcept>
#include <utility>

#include "format/recovery_store.h"
#include "format/sprite_file.h"
#include "model/frame_timing.h"
#include "model/inbetweens.h"
#include "session/editor_session.h"
#include "session/param_format.h"
#include "session/session_detail.h"

namespace qorl {

using namespace session_detail;

// ---- playback ---------------------------------------------------------------------

int64_t EditorSession::durationOf(int frame) const {
  if (!doc_.document) return kDefaultFrameDurationMs;
  const List& anims = std::as_const(*doc_.document).animations();
  const int a = animIndex();
  if (a < 0 || a >= static_cast<int>(anims.size())) return kDefaultFrameDurationMs;
  const List& frames = anims[a].asList();
  if (frame < 0 || frame >= static_cast<int>(frames.size())) return kDefaultFrameDurationMs;
  return frameDuration(frames[frame]);
}

void EditorSession::setLoop(bool on) {
  play_.loop = on;
  if (play_.animating && play_.clock.mode() != PlaybackMode::PingPong)
    play_.clock.setMode(on ? PlaybackMode::Loop : PlaybackMode::Once);
}

void EditorSession::play(bool loop, long long now) {
  play(loop ? PlaybackMode::Loop : PlaybackMode::Once, now);
}

void EditorSession::play(PlaybackMode mode, long long now) {
  if (play_.animating || !doc_.document) return;
  setFrameNumber(1);
  observer_.displayChanged();
  updateLists();
  const int frames = frameCount(*doc_.document, animIndex());
  if (frames < 1) return;  // nothing to play
  // The durations are read as each frame comes, from whatever animation is
  // current then.
  play_.clock.start(
      mode, frames, [this](int frame) { return durationOf(frame); }, now);
  play_.loop = mode != PlaybackMode::Once;
  play_.animating = true;
  play_.nextFrameDue = play_.clock.nextDue();
  observer_.playbackChanged();
}

void EditorSession::togglePlayback(long long now) {
  endKeyStep();
  if (play_.animating)
    stopAnim();
  else
    play(PlaybackMode::Loop, now);
}

void EditorSession::stopAnim() {
  const bool wasPlaying = play_.animating;
  play_.animating = false;
  play_.clock.stop();
  if (wasPlaying) observer_.playbackChanged();
  observer_.displayChanged();
  updateLists();
}

void EditorSession::tick(long long now) {
  if (!play_.animating) return;
  const int frames = doc_.document ? frameCount(*doc_.document, animIndex()) : 0;
  if (frames < 1) {
    play_.animating = false;
    play_.clock.stop();
    observer_.playbackChanged();
    if (doc_.document) {
      observer_.displayChanged();
      updateLists();
    }
    return;
  }
  // The user (or a script) may have chosen another frame or animation, or
  // changed the animation's length, since the last tick.
  play_.clock.follow(frameIndex(), frames);
  // The timer fires once the frame's time is up; one that comes a little
  // early by this clock still ends the frame.
  play_.clock.advance(std::max<long long>(now, play_.clock.nextDue()));
  if (play_.clock.running()) {
    setFrameNumber(play_.clock.frame() + 1);
  } else {
    play_.animating = false;
    observer_.playbackChanged();
  }
  play_.nextFrameDue = play_.clock.nextDue();
  observer_.displayChanged();
  updateLists();
}

void EditorSession::setPlaybackSpeed(double speed) {
  if (std::find(kPlaybackSpeeds.begin(), kPlaybackSpeeds.end(), speed) == kPlaybackSpeeds.end())
    throw std::invalid_argument("the playback speed is 0.25, 0.5, 1, 2 or 4, not " + formatReal(speed));
  play_.speed = speed;
  play_.clock.setSpeed(speed);
  observer_.playbackSpeedChanged();
}

}  // namespace qorl
