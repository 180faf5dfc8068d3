#include "model/playback.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace qorl {
namespace {

// The frames shown, in order, when the clock ticks exactly at each due time.
std::vector<int> framesShown(Playback& playback, int ticks, int64_t* end = nullptr) {
  std::vector<int> shown{playback.frame()};
  for (int i = 0; i < ticks && playback.running(); ++i) {
    const int64_t now = playback.nextDue();
    playback.advance(now);
    if (playback.running()) shown.push_back(playback.frame());
    if (end) *end = now;
  }
  return shown;
}

Playback::Durations every(int64_t ms) {
  return [ms](int) { return ms; };
}

TEST(Playback, ModesShowFramesInTheirOrder) {
  struct Case {
    PlaybackMode mode;
    int frames;
    int ticks;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {PlaybackMode::Once, 3, 10, {0, 1, 2}},
      {PlaybackMode::Loop, 3, 6, {0, 1, 2, 0, 1, 2, 0}},
      {PlaybackMode::PingPong, 3, 8, {0, 1, 2, 1, 0, 1, 2, 1, 0}},
      {PlaybackMode::PingPong, 2, 4, {0, 1, 0, 1, 0}},
      {PlaybackMode::PingPong, 1, 3, {0, 0, 0, 0}},
      {PlaybackMode::Loop, 1, 2, {0, 0, 0}},
      {PlaybackMode::Once, 1, 5, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.mode)) + " of " + std::to_string(c.frames));
    Playback playback;
    playback.start(c.mode, c.frames, every(100), 0);
    EXPECT_EQ(framesShown(playback, c.ticks), c.expected);
  }
}

TEST(Playback, EachFrameStaysForItsOwnDurationAtTheSpeed) {
  const std::vector<int64_t> durations{40, 100, 250};
  Playback playback;
  playback.start(
      PlaybackMode::Once, 3, [&](int f) { return durations[f]; }, 1000);
  EXPECT_EQ(playback.nextDue(), 1040);
  EXPECT_FALSE(playback.advance(1039));
  EXPECT_EQ(playback.frame(), 0);
  EXPECT_TRUE(playback.advance(1040));
  EXPECT_EQ(playback.frame(), 1);
  playback.setSpeed(2);  // from the next frame on
  EXPECT_TRUE(playback.advance(1140));
  EXPECT_EQ(playback.frame(), 2);
  EXPECT_EQ(playback.nextDue(), 1140 + 125);
  EXPECT_TRUE(playback.advance(1265));
  EXPECT_FALSE(playback.running());
  EXPECT_THROW(playback.setSpeed(8), std::out_of_range);
  EXPECT_THROW(playback.setSpeed(0.1), std::out_of_range);
  EXPECT_THROW(playback.start(PlaybackMode::Loop, 0, every(100), 0), std::invalid_argument);
}

// Ticks that come late never push the schedule back: a hundred frames of
// 40 ms end at 4 s however late each tick was, and a very late tick skips
// the frames whose time has passed.
TEST(Playback, LatenessDoesNotAddUp) {
  Playback playback;
  playback.start(PlaybackMode::Once, 100, every(40), 0);
  int64_t now = 0;
  while (playback.running()) {
    now = playback.nextDue() + 7;  // every tick 7 ms late
    playback.advance(now);
  }
  EXPECT_EQ(now, 4000 + 7);

  playback.start(PlaybackMode::Loop, 4, every(40), 0);
  EXPECT_TRUE(playback.advance(130));
  EXPECT_EQ(playback.frame(), 3);
  EXPECT_EQ(playback.nextDue(), 160);
}

// Another frame chosen during playback shows until the current due time,
// then playback goes on from it; a ping-pong keeps its direction, and a
// changed order holds from the next frame on.
TEST(Playback, FollowsAChosenFrame) {
  Playback playback;
  playback.start(PlaybackMode::PingPong, 5, every(100), 0);
  playback.advance(100);
  playback.advance(200);  // frame 2, going forward
  playback.follow(3, 5);
  EXPECT_EQ(playback.frame(), 3);
  EXPECT_EQ(playback.nextDue(), 300);
  EXPECT_EQ(framesShown(playback, 3), (std::vector<int>{3, 4, 3, 2}));
  playback.follow(9, 2);  // fewer frames now: the last one
  EXPECT_EQ(playback.frame(), 1);
  playback.setMode(PlaybackMode::Once);
  EXPECT_TRUE(playback.advance(playback.nextDue()));
  EXPECT_FALSE(playback.running());
  EXPECT_THROW(playback.follow(0, 0), std::invalid_argument);
}

}  // namespace
}  // namespace qorl
