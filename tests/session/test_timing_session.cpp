// Frame durations, playback and the editor's keys through the session,
// without any window: the "Duration (ms)" row, setting every frame's
// duration, playback order and due times on a fake clock for each mode and
// speed, frame stepping and a run of key moves as one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/recovery_store.h"
#include "format/sprite_file.h"
#include "model/frame_timing.h"
#include "session/editor_session.h"
#include "session/param_format.h"
#include "tests/support/document_builder.h"

namespace qorl {
namespace {

using test::DocumentBuilder;

class Counts : public SessionObserver {
 public:
  int playbackChanges = 0, speedChanges = 0;
  void playbackChanged() override { ++playbackChanges; }
  void playbackSpeedChanged() override { ++speedChanges; }
};

class TimingSession : public testing::Test {
 protected:
  Counts window;
  EditorSession session{window};

  // One animation of `durations.size()` frames with those durations (100:
  // no key), then a second one of two plain frames.
  void open(const std::vector<int64_t>& durations) {
    auto document = DocumentBuilder().animations({static_cast<int>(durations.size()), 2}).shared();
    List& frames = document->animations()[0].asList();
    for (size_t i = 0; i < durations.size(); ++i) setFrameDuration(frames[i], durations[i]);
    session.setDocument(document);
  }
  const Value& frameRecord(int anim, int frame) const {
    return session.document()->animations()[anim].asList()[frame];
  }
  const Value* durationKey(int anim, int frame) const {
    return frameRecord(anim, frame).asDict().find(std::string("duration"));
  }
};

// The third "Frame info" value: edited like the other rows, vetoed outside
// 1..65535 or when not a whole number; 100 removes the key; each accepted
// edit is one undo step.
TEST_F(TimingSession, DurationRowEditsAndVetoes) {
  open({100, 100});
  session.updateParams(0);
  ASSERT_EQ(session.paramDescriptions(), (std::vector<std::string>{"Extra X", "Extra Y", "Duration (ms)"}));
  EXPECT_EQ(session.paramTexts()[2], "100");

  const struct {
    const char* text;
    int64_t stored;  // 0: vetoed
  } cases[] = {
      {"40", 40},   {" 65535 ", 65535},
      {"1", 1},     {"+250", 250},
      {"100", 100}, {"0", 0},
      {"65536", 0}, {"-40", 0},
      {"12.5", 0},  {"40.0", 0},
      {"abc", 0},   {"", 0},
      {"4e1", 0},   {"99999999999999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    session.updateParams(0);
    session.runStep("known value", [&] { session.setDuration(333); });
    const Value before = frameRecord(0, 0).deepCopy();
    const size_t steps = session.history().undoSteps();
    const bool stored = session.editParam(kFrameDurationRow, c.text);
    EXPECT_EQ(stored, c.stored != 0);
    if (c.stored == 0) {
      EXPECT_EQ(frameRecord(0, 0), before);
      EXPECT_EQ(session.history().undoSteps(), steps);
      EXPECT_EQ(session.paramTexts()[2], "333");
      continue;
    }
    EXPECT_EQ(frameDuration(frameRecord(0, 0)), c.stored);
    EXPECT_EQ(durationKey(0, 0) != nullptr, c.stored != 100);
    EXPECT_EQ(session.paramTexts()[2], std::to_string(c.stored));
    EXPECT_EQ(session.history().undoSteps(), steps + 1);
    EXPECT_EQ(session.history().undoLabel(), "Edit Duration (ms)");
    session.undo();
    EXPECT_EQ(frameDuration(frameRecord(0, 0)), 333);
  }
  // Extra X and Extra Y stay vetoed, and the next frame was never touched.
  session.updateParams(0);
  EXPECT_FALSE(session.editParam(0, "5"));
  EXPECT_FALSE(session.editParam(1, "5"));
  EXPECT_EQ(durationKey(0, 1), nullptr);
}

// Every frame of the current animation at once, as one step; the other
// animation keeps its timing; a refused value changes nothing.
TEST_F(TimingSession, SettingEveryFrameIsOneUndoStep) {
  open({40, 100, 250});
  const Value before = Value(session.document()->attributesPtr()).deepCopy();
  session.runStep("Set frame durations", [&] { session.setAllDurations(80); });
  for (int f = 0; f < 3; ++f) EXPECT_EQ(frameDuration(frameRecord(0, f)), 80);
  EXPECT_EQ(durationKey(1, 0), nullptr);
  EXPECT_EQ(session.history().undoSteps(), 1u);
  session.undo();
  EXPECT_EQ(Value(session.document()->attributesPtr()), before);

  for (int64_t wrong : {int64_t{0}, int64_t{65536}, int64_t{-1}}) {
    EXPECT_THROW(session.setAllDurations(wrong), std::invalid_argument);
    EXPECT_THROW(session.setDuration(wrong), std::invalid_argument);
  }
  EXPECT_EQ(Value(session.document()->attributesPtr()), before);
}

// Durations set and put back to 100 leave a file byte for byte as before.
TEST_F(TimingSession, TimingPutBackSavesTheSameBytes) {
  open({100, 100, 100});
  const std::string original = writeSpriteBytes(*session.document());
  session.updateParams(0);
  ASSERT_TRUE(session.editParam(kFrameDurationRow, "40"));
  session.setAllDurations(250);
  EXPECT_NE(writeSpriteBytes(*session.document()), original);
  session.setAllDurations(100);
  EXPECT_EQ(writeSpriteBytes(*session.document()), original);
}

// Which frame (counted from 1) shows after each tick, and when the next is
// due, for ticks that come exactly on time.
struct Shown {
  int frame;
  long long due;
  bool operator==(const Shown& o) const { return frame == o.frame && due == o.due; }
};
void PrintTo(const Shown& s, std::ostream* os) { *os << "frame " << s.frame << " until " << s.due; }

TEST_F(TimingSession, PlaybackOrderAndTimingForEachModeAndSpeed) {
  const struct {
    const char* name;
    PlaybackMode mode;
    double speed;
    int ticks;
    std::vector<Shown> expected;  // after play, then after each tick
  } cases[] = {
      {"once", PlaybackMode::Once, 1, 5, {{1, 1040}, {2, 1140}, {3, 1390}}},
      {"loop", PlaybackMode::Loop, 1, 4, {{1, 1040}, {2, 1140}, {3, 1390}, {1, 1430}, {2, 1530}}},
      {"ping-pong",
       PlaybackMode::PingPong,
       1,
       5,
       {{1, 1040}, {2, 1140}, {3, 1390}, {2, 1490}, {1, 1530}, {2, 1630}}},
      {"loop at 2x", PlaybackMode::Loop, 2, 3, {{1, 1020}, {2, 1070}, {3, 1195}, {1, 1215}}},
      {"once at 0.25x", PlaybackMode::Once, 0.25, 3, {{1, 1160}, {2, 1560}, {3, 2560}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open({40, 100, 250});
    session.setPlaybackSpeed(c.speed);
    session.play(c.mode, 1000);
    EXPECT_EQ(session.pingpong(), c.mode == PlaybackMode::PingPong);
    EXPECT_EQ(session.loop(), c.mode != PlaybackMode::Once);
    std::vector<Shown> shown{{session.frameNumber(), session.nextFrameDue()}};
    for (int i = 0; i < c.ticks && session.animating(); ++i) {
      session.tick(session.nextFrameDue());
      if (session.animating()) shown.push_back({session.frameNumber(), session.nextFrameDue()});
    }
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(session.animating(), c.mode != PlaybackMode::Once);
    if (c.mode == PlaybackMode::Once) {
      EXPECT_EQ(session.frameNumber(), 3);  // stays on the last frame
    }
    session.stopAnim();
    EXPECT_FALSE(session.pingpong());
  }
}

// A late tick shows the frame whose time it is, and the frames after it keep
// their times from the start; another frame chosen during playback goes on
// from there; speed changes hold from the next frame.
TEST_F(TimingSession, LateTicksChosenFramesAndSpeedChanges) {
  open({40, 40, 40, 40, 40});
  session.play(PlaybackMode::Loop, 0);
  session.tick(130);  // frames 2 and 3 are over, frame 4 runs until 160
  EXPECT_EQ(session.frameNumber(), 4);
  EXPECT_EQ(session.nextFrameDue(), 160);
  session.setFrameNumber(2);
  session.frameChosen();
  session.tick(160);
  EXPECT_EQ(session.frameNumber(), 3);
  session.setPlaybackSpeed(4);
  EXPECT_EQ(session.nextFrameDue(), 200);  // the current frame keeps its time
  session.tick(200);
  EXPECT_EQ(session.nextFrameDue(), 210);

  // An animation chosen during playback plays on from its frame 1 with
  // its own timing.
  session.setAnimationNumber(2);
  session.animationChosen();
  session.tick(210);
  EXPECT_EQ(session.frameNumber(), 2);
  EXPECT_EQ(session.nextFrameDue(), 235);  // 100 ms at 4x
  EXPECT_TRUE(session.animating());

  // Setting Loop off during a loop ends it after the last frame.
  session.setLoop(false);
  session.tick(235);
  EXPECT_FALSE(session.animating());
  EXPECT_EQ(session.frameNumber(), 2);
}

TEST_F(TimingSession, OnlyTheOfferedSpeeds) {
  EXPECT_EQ(session.playbackSpeed(), 1.0);
  for (double speed : EditorSession::kPlaybackSpeeds) {
    session.setPlaybackSpeed(speed);
    EXPECT_EQ(session.playbackSpeed(), speed);
  }
  const int changes = window.speedChanges;
  for (double wrong : {0.0, 3.0, 8.0, -1.0, 0.3, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_THROW(session.setPlaybackSpeed(wrong), std::invalid_argument) << wrong;
  EXPECT_EQ(session.playbackSpeed(), 4.0);
  EXPECT_EQ(window.speedChanges, changes);
}

TEST_F(TimingSession, FrameKeysWrapAround) {
  open({100, 100, 100, 100});
  const struct {
    void (EditorSession::*key)();
    int frame;
  } presses[] = {
      {&EditorSession::nextFrame, 2},     {&EditorSession::lastFrame, 4},  {&EditorSession::nextFrame, 1},
      {&EditorSession::previousFrame, 4}, {&EditorSession::firstFrame, 1}, {&EditorSession::previousFrame, 4},
  };
  for (const auto& press : presses) {
    (session.*press.key)();
    EXPECT_EQ(session.frameNumber(), press.frame);
    EXPECT_EQ(session.row(), 1);  // the lists follow, first subframe shown
  }
}

// Key moves of one subframe close together are one undo step; a pause,
// another subframe, another command, undo or save each end the run first.
TEST_F(TimingSession, ARunOfKeyMovesIsOneUndoStep) {
  open({100, 100});
  auto position = [&] {
    const Value& sub = recordField(frameRecord(0, 0), "subframes").asList()[0];
    return std::make_pair(recordField(sub, "x").asInt(), recordField(sub, "y").asInt());
  };
  session.nudgeSubframe(1, 0, 0);
  session.nudgeSubframe(1, 0, 300);
  session.nudgeSubframe(0, 10, 900);
  session.nudgeSubframe(-10, 0, 1500);
  EXPECT_EQ(position(), std::make_pair(int64_t{-8}, int64_t{10}));
  EXPECT_TRUE(session.keyStepOpen());
  session.undo();  // closes the run, then takes it back whole
  EXPECT_FALSE(session.keyStepOpen());
  EXPECT_EQ(position(), std::make_pair(int64_t{0}, int64_t{0}));
  EXPECT_FALSE(session.canUndo());

  session.nudgeSubframe(1, 0, 5000);
  session.nudgeSubframe(1, 0, 6000 + EditorSession::kKeyRunGapMs);  // after a pause: a step of its own
  session.runStep("Insert a new subframe", [&] { session.addSubframe(); });  // closes the run first
  EXPECT_FALSE(session.keyStepOpen());
  EXPECT_EQ(session.history().depth(), 0);
  session.undo();  // the new subframe
  session.undo();  // the second move
  EXPECT_EQ(position(), std::make_pair(int64_t{1}, int64_t{0}));
  session.undo();
  EXPECT_EQ(position(), std::make_pair(int64_t{0}, int64_t{0}));

  // "Frame info" has no subframe to move: nothing, and no step.
  session.updateParams(0);
  session.nudgeSubframe(1, 1, 9000);
  EXPECT_FALSE(session.keyStepOpen());
  EXPECT_EQ(position(), std::make_pair(int64_t{0}, int64_t{0}));
}

}  // namespace
}  // namespace qorl
