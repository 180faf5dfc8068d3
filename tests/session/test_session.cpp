// The editor session without any window: structure commands and their undo
// steps, the position and its ranges, playback on a fake clock, the
// unsaved-changes decisions and the recovery copy's schedule. Runs without
// a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/recovery_store.h"
#include "format/sprite_file.h"
#include "session/command_registry.h"
#include "session/editor_session.h"
#include "tests/support/answering_host.h"
#include "tests/support/document_builder.h"
#include "tests/support/temp_dir.h"

namespace qorl {
namespace {

using test::AnsweringHost;
using test::DocumentBuilder;
using test::TempDir;

// Stands in for the window: counts what it is told and answers the
// questions from queues (an empty queue is Cancel).
class FakeWindow : public SessionObserver {
 public:
  std::deque<SaveChanges> saveChangesAnswers;
  std::deque<std::string> openAnswers, saveAnswers;
  std::vector<std::string> askedAbout;
  int repaints = 0, playbackChanges = 0, imageLists = 0, prepared = 0, released = 0;
  bool refuseTextures = false;
  std::vector<std::pair<int, int>> selections;

  void displayChanged() override { ++repaints; }
  void playbackChanged() override { ++playbackChanges; }
  void imagesChanged() override { ++imageLists; }
  void selectionMoved(int from, int to) override { selections.emplace_back(from, to); }
  void prepareDrawing(Sprite&) override {
    if (refuseTextures) throw std::runtime_error("no textures");
    ++prepared;
  }
  void releaseDrawing(Sprite& document) override {
    ++released;
    releasedDocuments.push_back(&document);
  }
  // With deferWork, work to run soon waits in `soon` as it would for the
  // event loop.
  bool deferWork = false;
  std::vector<std::function<void()>> soon;
  std::vector<const Sprite*> releasedDocuments;
  void runSoon(std::function<void()> work) override {
    if (deferWork)
      soon.push_back(std::move(work));
    else
      work();
  }
  void runDeferred() {
    auto work = std::move(soon);
    soon.clear();
    for (auto& w : work) w();
  }
  SaveChanges askSaveChanges(const std::string& name) override {
    askedAbout.push_back(name);
    if (saveChangesAnswers.empty()) return SaveChanges::Cancel;
    const SaveChanges answer = saveChangesAnswers.front();
    saveChangesAnswers.pop_front();
    return answer;
  }
  bool askOpenPath(std::string& path) override { return take(openAnswers, path); }
  bool askSavePath(std::string& path) override { return take(saveAnswers, path); }

 private:
  static bool take(std::deque<std::string>& answers, std::string& path) {
    if (answers.empty()) return false;
    path = answers.front();
    answers.pop_front();
    return true;
  }
};

// The Edit menu's commands and the two subframe moves, as the registry has them.
std::vector<const Command*> editCommands() {
  std::vector<const Command*> rows;
  for (const Command& command : commandRegistry())
    if (command.menu == MenuPlace::Edit || command.id == ID_MENU_MOVE_FORWARD ||
        command.id == ID_MENU_MOVE_BACKWARD)
      rows.push_back(&command);
  return rows;
}

// The document's content as a value of its own (no drawing attributes here).
Value stateOf(const Sprite& sprite) { return Value(sprite.attributesPtr()).deepCopy(); }

const Value& subframe(const EditorSession& s, int a, int f, int sub) {
  const Value& frame = s.document()->animations()[a].asList()[f];
  return recordField(frame, "subframes").asList()[sub];
}

class SessionTest : public testing::Test {
 protected:
  FakeWindow window;
  EditorSession session{window};

  void open(const DocumentBuilder& builder) { session.setDocument(builder.shared()); }
  void run(const char* name) { runCommand(session, *findCommand(name)); }
};

TEST_F(SessionTest, WithoutADocumentEveryCommandDoesNothing) {
  EXPECT_EQ(session.animationMax(), 0);
  EXPECT_EQ(session.frameMax(), 0);
  for (const Command* command : editCommands()) runCommand(session, *command);
  session.play(true, 0);
  session.mouseDown(1, 1);
  session.mouseMove(5, 5, true, true, false, false, false);
  EXPECT_FALSE(session.hasDocument());
  EXPECT_FALSE(session.animating());
  EXPECT_EQ(session.animationNumber(), 0);
  EXPECT_EQ(session.frameNumber(), 0);
}

TEST_F(SessionTest, SettingUpADocumentGivesRangesAndTheFirstSubframe) {
  open(DocumentBuilder().animations({2, 6, 3}, 4));
  EXPECT_EQ(session.animationNumber(), 1);
  EXPECT_EQ(session.animationMax(), 3);
  EXPECT_EQ(session.frameNumber(), 1);
  EXPECT_EQ(session.frameMax(), 2);
  EXPECT_EQ(session.row(), 1);
  EXPECT_EQ(session.subframeRows(),
            (std::vector<std::string>{"Frame info", "Subframe 1", "Subframe 2", "Subframe 3", "Subframe 4"}));
  EXPECT_EQ(session.paramTexts().size(), 11u);
  EXPECT_EQ(window.prepared, 1);

  // A document without animations gets one, and both ranges are 1..1.
  session.setDocument(DocumentBuilder().shared());
  EXPECT_EQ(session.document()->animations().size(), 1u);
  EXPECT_EQ(session.animationMax(), 1);
  EXPECT_EQ(session.frameMax(), 1);
}

TEST_F(SessionTest, RefusedTexturesLeaveEverythingAsItWas) {
  open(DocumentBuilder().animations({3, 2}));
  session.setFrameNumber(2);
  const auto before = session.document();
  window.refuseTextures = true;
  EXPECT_THROW(session.setDocument(DocumentBuilder().animations({1}).shared()), std::runtime_error);
  EXPECT_EQ(session.document(), before);
  EXPECT_EQ(session.frameNumber(), 2);
  EXPECT_EQ(session.animationMax(), 2);
}

// A replaced document keeps its textures and memory until the new one is
// shown and the events of the moment are handled; one made current again in
// between keeps its textures.
TEST_F(SessionTest, ReplacedDocumentIsFreedAfterTheNewOneIsShown) {
  TempDir dir;
  const std::string path = dir.path("a.sprite");
  writeSpriteFile(DocumentBuilder().animations({2}).build(), path);
  window.deferWork = true;
  session.openFile(path);
  std::weak_ptr<Sprite> first = session.document();
  session.openFile(path);  // a file read again: the first document and its steps go
  EXPECT_FALSE(first.expired());
  EXPECT_TRUE(window.releasedDocuments.empty());
  window.runDeferred();
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(window.released, 1);

  // Replaced, then current again before the deferred work ran.
  const auto second = session.document();
  session.setDocument(DocumentBuilder().animations({1}).shared());
  session.setDocument(second);
  window.runDeferred();
  EXPECT_EQ(session.document(), second);
  ASSERT_EQ(window.releasedDocuments.size(), 2u);
  EXPECT_NE(window.releasedDocuments[1], second.get());
}

// Values stay inside their range, as the controls keep theirs.
TEST_F(SessionTest, PositionStaysInsideItsRange) {
  open(DocumentBuilder().animations({3, 1}));
  session.setFrameNumber(7);
  EXPECT_EQ(session.frameNumber(), 3);
  session.setFrameNumber(-2);
  EXPECT_EQ(session.frameNumber(), 1);
  session.setAnimationNumber(5);
  EXPECT_EQ(session.animationNumber(), 2);
  session.animationChosen();
  EXPECT_EQ(session.frameMin(), 1);
  EXPECT_EQ(session.frameMax(), 1);
  session.setFrameNumber(2);
  EXPECT_EQ(session.frameNumber(), 1);
  session.closeDocument();
  EXPECT_EQ(session.frameMax(), 0);
  session.setFrameNumber(1);
  EXPECT_EQ(session.frameNumber(), 0);
}

// The structure commands' effect on the document and the position, each
// from its own start.
TEST_F(SessionTest, StructureCommands) {
  struct Case {
    const char* name;
    std::vector<int> frames;  // the document: frames per animation
    int animation, frame;     // the position before
    std::function<void(const EditorSession&)> check;
  };
  const std::vector<Case> cases = {
      {"addAnim",
       {1, 1, 1},
       2,
       1,
       [](const EditorSession& s) {
         EXPECT_EQ(s.document()->animations().size(), 4u);
         EXPECT_EQ(s.animationMax(), 4);
         EXPECT_EQ(s.animationNumber(), 2);
       }},
      {"delAnim",
       {1, 1, 1},
       3,
       1,
       [](const EditorSession& s) {
         EXPECT_EQ(s.document()->animations().size(), 2u);
         EXPECT_EQ(s.animationMax(), 2);
         EXPECT_EQ(s.animationNumber(), 2);
       }},
      {"delAnim",
       {2, 5},
       1,
       2,
       [](const EditorSession& s) {
         // The former animation 2 under number 1; the frame position stays.
         EXPECT_EQ(s.document()->getNFrames(0), 5);
         EXPECT_EQ(s.animationNumber(), 1);
         EXPECT_EQ(s.frameMax(), 2);
         EXPECT_EQ(s.frameNumber(), 2);
       }},
      {"delAnim",
       {3},
       1,
       2,
       [](const EditorSession& s) {
         EXPECT_EQ(s.document()->animations().size(), 1u);
         EXPECT_EQ(s.document()->getNFrames(0), 1);
         EXPECT_EQ(s.animationNumber(), 1);
       }},
      {"switchAnim", {1, 2}, 2, 1, [](const EditorSession& s) { EXPECT_EQ(s.document()->getNFrames(1), 2); }},
      {"switchAnim", {1, 2}, 1, 1, [](const EditorSession& s) { EXPECT_EQ(s.document()->getNFrames(0), 2); }},
      {"addFrame",
       {2},
       1,
       2,
       [](const EditorSession& s) {
         EXPECT_EQ(s.frameMax(), 3);
         EXPECT_EQ(s.frameNumber(), 2);
       }},
      {"delFrame",
       {3},
       1,
       3,
       [](const EditorSession& s) {
         EXPECT_EQ(s.document()->getNFrames(0), 2);
         EXPECT_EQ(s.frameMax(), 2);
         EXPECT_EQ(s.frameNumber(), 2);
       }},
      {"delFrame",
       {1},
       1,
       1,
       [](const EditorSession& s) {
         EXPECT_EQ(s.document()->getNFrames(0), 1);
         EXPECT_EQ(s.frameMax(), 1);
         EXPECT_EQ(s.frameNumber(), 1);
       }},
      {"copySubframe",
       {1},
       1,
       1,
       [](const EditorSession& s) {
         EXPECT_EQ(s.subframeRows().size(), 4u);
         EXPECT_EQ(s.row(), 1);  // the first subframe, not the copy
       }},
      {"delSubframe", {1}, 1, 1, [](const EditorSession& s) { EXPECT_EQ(s.subframeRows().size(), 2u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.animation) + "/" + std::to_string(c.frame));
    FakeWindow fresh;
    EditorSession s(fresh);
    s.setDocument(DocumentBuilder().animations(c.frames, 2).shared());
    s.setAnimationNumber(c.animation);
    s.animationChosen();
    s.setFrameNumber(c.frame);
    s.frameChosen();
    runCommand(s, *findCommand(c.name));
    c.check(s);
  }
}

// In-betweens go after the current frame, which stays current; the whole
// insertion is one undo step, and the last frame refuses it unchanged.
TEST_F(SessionTest, InsertInbetweensBetweenTheCurrentAndTheNextFrame) {
  DocumentBuilder builder;
  builder.frame({test::subframe({{"x", Value(0)}})}).frame({test::subframe({{"x", Value(30)}})});
  open(builder);
  session.setFrameNumber(1);
  session.runStep("Insert in-betweens", [&] { session.insertInbetweens(2, "linear"); });
  ASSERT_EQ(session.document()->getNFrames(0), 4);
  EXPECT_EQ(session.frameNumber(), 1);
  EXPECT_EQ(session.frameMax(), 4);
  for (int f : {0, 1, 2, 3}) EXPECT_EQ(recordField(subframe(session, 0, f, 0), "x"), Value(10 * f));
  session.undo();
  EXPECT_EQ(session.document()->getNFrames(0), 2);
  EXPECT_EQ(session.frameMax(), 2);

  const Value before = stateOf(*session.document());
  session.setFrameNumber(2);
  EXPECT_FALSE(session.hasNextFrame());
  EXPECT_THROW(session.insertInbetweens(1, "linear"), std::invalid_argument);
  session.setFrameNumber(1);
  EXPECT_THROW(session.insertInbetweens(0, "linear"), std::invalid_argument);
  EXPECT_THROW(session.insertInbetweens(1, "bounce"), std::invalid_argument);
  EXPECT_EQ(stateOf(*session.document()), before);
}

TEST_F(SessionTest, ReverseFlipsDirectionsOfTheCurrentAnimationOnly) {
  open(DocumentBuilder()
           .frame({test::subframe({{"direction", Value(0)}}), test::subframe({{"direction", Value(1)}}),
                   test::subframe({{"direction", Value(2)}})})
           .animations({1}));
  run("reverseAnim");
  EXPECT_EQ(recordField(subframe(session, 0, 0, 0), "direction"), Value(1));
  EXPECT_EQ(recordField(subframe(session, 0, 0, 1), "direction"), Value(0));
  EXPECT_EQ(recordField(subframe(session, 0, 0, 2), "direction"), Value(0));
  EXPECT_EQ(recordField(subframe(session, 1, 0, 0), "direction"), Value(0));
}

TEST_F(SessionTest, SubframeMovesFollowTheMovedSubframe) {
  open(DocumentBuilder().frame({test::subframe({{"x", Value(1)}}), test::subframe({{"x", Value(2)}})}));
  run("menuMoveForward");  // the first: nothing
  EXPECT_EQ(recordField(subframe(session, 0, 0, 0), "x"), Value(1));
  session.moveForward();
  EXPECT_EQ(session.row(), 2);
  run("menuMoveForward");
  EXPECT_EQ(recordField(subframe(session, 0, 0, 0), "x"), Value(2));
  EXPECT_EQ(session.row(), 1);
  EXPECT_EQ(window.selections.back(), std::make_pair(2, 1));
  run("menuMoveBackward");
  EXPECT_EQ(session.row(), 2);
  run("menuMoveBackward");  // the last: nothing
  EXPECT_EQ(session.row(), 2);
  // "Frame info" chosen: no subframe to copy or delete.
  session.moveBack();
  EXPECT_EQ(session.row(), 0);
  EXPECT_EQ(session.paramDescriptions(), (std::vector<std::string>{"Extra X", "Extra Y", "Duration (ms)"}));
  run("delSubframe");
  EXPECT_EQ(session.subframeRows().size(), 3u);
  session.moveFront();
  EXPECT_EQ(session.row(), 2);
}

// Each command is one undo step that puts the document back, and redo
// brings the change again.
TEST_F(SessionTest, EveryCommandIsOneUndoStep) {
  {
    for (const Command* row : editCommands()) {
      const Command& command = *row;
      if (!command.undoLabel) continue;
      SCOPED_TRACE(command.name);
      FakeWindow fresh;
      EditorSession s(fresh);
      s.setDocument(DocumentBuilder()
                        .frame({test::subframe({{"x", Value(1)}}), test::subframe({{"x", Value(2)}})})
                        .frame({test::subframe(), test::subframe()})
                        .animations({3}, 2)
                        .shared());
      s.moveForward();  // the second subframe, so that both moves can act
      const Value before = stateOf(*s.document());
      AnsweringHost host;
      runCommand(s, host, command);
      const Value after = stateOf(*s.document());
      if (std::string(command.name) == "menuMoveBackward") {
        EXPECT_FALSE(s.canUndo());  // the second of two is the last
        continue;
      }
      ASSERT_TRUE(s.canUndo());
      EXPECT_EQ(s.history().undoLabel(), command.undoLabel);
      s.undo();
      EXPECT_EQ(stateOf(*s.document()), before);
      s.redo();
      EXPECT_EQ(stateOf(*s.document()), after);
    }
  }
}

// Each way a document's images change rebuilds the image list exactly once
// (a rebuild costs a pass over every image).
TEST_F(SessionTest, TheImageListIsRebuiltOncePerChange) {
  TempDir dir;
  const std::string path = dir.path("images.sprite");
  writeSpriteFile(DocumentBuilder().rgbaImage(1, 1, std::string(4, '\x7f')).animations({2}).build(), path);
  const auto replaceImages = [&](bool dropAnimations) {
    session.runStep("images", [&] {
      session.document()->rgbaImages().push_back(session.document()->rgbaImages().at(0));
      if (dropAnimations) session.document()->animations().clear();
    });
  };
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"open", [&] { session.openFile(path); }},
      {"importer's result",
       [&] {
         session.runStep("import", [&] {
           open(DocumentBuilder().rgbaImage(1, 1, std::string(4, '\0')).animations({1}));
         });
       }},
      {"undo", [&] { session.undo(); }},
      {"redo", [&] { session.redo(); }},
      {"rolled back",
       [&] {
         EXPECT_THROW(session.runStep(
                          "fails",
                          [&] {
                            replaceImages(false);
                            throw std::runtime_error("plugin error");
                          },
                          true),
                      std::runtime_error);
       }},
      {"a step that leaves no animation, undone",
       [&] {
         replaceImages(true);
         session.undo();
       }},
      {"redone", [&] { session.redo(); }},
      {"close", [&] { session.closeDocument(); }},
  };
  session.openFile(path);
  replaceImages(false);
  session.undo();
  for (const auto& c : cases) {
    window.imageLists = 0;
    c.change();
    EXPECT_EQ(window.imageLists, 1) << c.name;
  }
}

TEST_F(SessionTest, UndoKeepsThePositionWhereItStillExists) {
  open(DocumentBuilder().animations({1, 3}, 3));
  session.setAnimationNumber(2);
  session.animationChosen();
  session.setFrameNumber(3);
  session.frameChosen();
  session.moveForward();
  session.moveForward();
  ASSERT_TRUE(session.editParam(0, " -3 "));
  EXPECT_EQ(recordField(subframe(session, 1, 2, 2), "x"), Value(-3));
  session.undo();
  EXPECT_EQ(session.animationNumber(), 2);
  EXPECT_EQ(session.frameNumber(), 3);
  EXPECT_EQ(session.row(), 3);
  EXPECT_EQ(recordField(subframe(session, 1, 2, 2), "x"), Value(0));

  run("delFrame");
  EXPECT_EQ(session.frameMax(), 2);
  session.undo();
  EXPECT_EQ(session.frameMax(), 3);
}

TEST_F(SessionTest, EditsAndDragsStoreWhatTheListShows) {
  open(DocumentBuilder().animations({1}));
  EXPECT_FALSE(session.editParam(4, "256"));  // red out of range: vetoed
  EXPECT_TRUE(session.editParam(8, "2"));
  EXPECT_EQ(session.paramTexts()[8], "2.0");
  EXPECT_FALSE(session.canRedo());

  // A drag of 10 right and 5 down in three motions, one step.
  session.mouseDown(100, 100);
  session.mouseMove(104, 101, true, true, false, false, false);
  session.mouseMove(110, 105, true, true, false, false, false);
  session.mouseMove(120, 120, true, true, true, false, false);  // Alt: nothing
  session.mouseUp();
  EXPECT_EQ(recordField(subframe(session, 0, 0, 0), "x"), Value(10));
  EXPECT_EQ(recordField(subframe(session, 0, 0, 0), "y"), Value(5));
  EXPECT_EQ(session.history().undoLabel(), "Drag");
  EXPECT_EQ(session.history().undoSteps(), 2u);

  // With Control: scale, 0.01 a pixel.
  session.mouseDown(0, 0);
  session.mouseMove(10, -10, true, true, false, true, false);
  session.mouseUp();
  EXPECT_EQ(session.paramTexts()[8], "2.1");
  EXPECT_EQ(session.paramTexts()[9], "0.9");

  session.imageSelect(3);
  EXPECT_EQ(recordField(subframe(session, 0, 0, 0), "imageNum"), Value(int64_t{3}));
  EXPECT_EQ(session.history().undoLabel(), "Select image");
}

// Playback on the caller's clock: one frame a tick, 100 ms apart.
TEST_F(SessionTest, PlaybackOnAFakeClock) {
  open(DocumentBuilder().animations({3, 1}));
  session.setFrameNumber(3);
  session.play(false, 1000);
  EXPECT_TRUE(session.animating());
  EXPECT_FALSE(session.loop());
  EXPECT_EQ(session.frameNumber(), 1);
  EXPECT_EQ(session.nextFrameDue(), 1100);
  session.play(true, 1050);  // playing already: nothing changes
  EXPECT_FALSE(session.loop());
  EXPECT_EQ(session.nextFrameDue(), 1100);
  session.tick(1100);
  EXPECT_EQ(session.frameNumber(), 2);
  EXPECT_EQ(session.nextFrameDue(), 1200);
  session.tick(1200);
  session.tick(1300);  // past the last frame: stops there
  EXPECT_FALSE(session.animating());
  EXPECT_EQ(session.frameNumber(), 3);

  session.play(true, 2000);
  session.setAnimationNumber(2);
  session.animationChosen();  // goes on with the chosen animation from frame 1
  EXPECT_TRUE(session.animating());
  session.tick(2100);
  session.tick(2200);
  EXPECT_TRUE(session.animating());
  EXPECT_EQ(session.frameNumber(), 1);
  session.stopAnim();
  EXPECT_FALSE(session.animating());
  EXPECT_TRUE(session.loop());
  EXPECT_EQ(window.playbackChanges, 4);
}

// "Save changes to NAME?" before unsaved work would go: Save goes on only
// once saved, Discard goes on, Cancel stops; nothing is asked without changes.
TEST_F(SessionTest, UnsavedChangesDecisions) {
  TempDir dir;
  const std::string first = dir.path("walk.sprite"), other = dir.path("other.sprite");
  writeSpriteFile(DocumentBuilder().animations({2}).build(), first);
  writeSpriteFile(DocumentBuilder().animations({5}).build(), other);

  session.openFile(first);
  EXPECT_EQ(session.documentName(), "walk.sprite");
  session.loadFile(other);  // nothing to save: not asked
  EXPECT_TRUE(window.askedAbout.empty());
  EXPECT_EQ(session.document()->getNFrames(0), 5);

  run("addFrame");
  session.loadFile(first);  // Cancel (nothing queued)
  EXPECT_EQ(window.askedAbout, std::vector<std::string>{"other.sprite"});
  EXPECT_EQ(session.document()->getNFrames(0), 6);

  window.saveChangesAnswers = {SaveChanges::Save};  // and the Save dialog cancelled
  session.loadFile(first);
  EXPECT_EQ(session.document()->getNFrames(0), 6);

  window.saveChangesAnswers = {SaveChanges::Save};
  window.saveAnswers = {dir.path("saved.sprite")};
  session.loadFile(first);
  EXPECT_EQ(session.document()->getNFrames(0), 2);
  EXPECT_EQ(readSpriteFile(dir.path("saved.sprite")).getNFrames(0), 6);

  run("addFrame");
  window.saveChangesAnswers = {SaveChanges::Discard};
  window.openAnswers = {other};
  session.play(true, 0);
  session.open();  // stops playback, asks, opens
  EXPECT_FALSE(session.animating());
  EXPECT_EQ(session.document()->getNFrames(0), 5);
  EXPECT_FALSE(session.modified());
}

// A script's change outside any step is found by recordChanges, and one
// that changed nothing leaves no step.
TEST_F(SessionTest, ChangesOutsideStepsAreRecorded) {
  open(DocumentBuilder().animations({2}));
  session.recordChanges("Change");
  EXPECT_FALSE(session.canUndo());
  session.document()->attr("nImages") = Value(int64_t{0});  // same value: no step
  session.recordChanges("Change");
  EXPECT_FALSE(session.canUndo());
  session.setSubValue("red", Value(12), 0);
  session.recordChanges("Change");
  EXPECT_TRUE(session.canUndo());
  EXPECT_TRUE(session.modified());
}

// Copies of unsaved work: the first a second after the first change, then
// at most every 30 seconds; none once the work is saved.
TEST_F(SessionTest, RecoverySchedule) {
  TempDir dir;
  FakeWindow w;
  EditorSession s(w, std::make_unique<RecoveryStore>(dir.path("recovery")));
  EXPECT_FALSE(s.recoveryDue(0));
  s.setDocument(DocumentBuilder().animations({1}).shared());
  EXPECT_EQ(s.recoveryDue(0), 1000);  // never saved: unsaved work at once
  EXPECT_FALSE(s.writeRecoveryCopy(1000));
  EXPECT_TRUE(std::filesystem::exists(s.recovery()->copyPath()));
  EXPECT_FALSE(s.recoveryDue(2000));  // the copy holds this state

  runCommand(s, *findCommand("addAnim"));
  EXPECT_EQ(s.recoveryDue(11000), 20000);  // 30 s after the last copy
  EXPECT_EQ(s.recoveryDue(40000), 1000);
  s.beginStep("open dialog");
  EXPECT_EQ(s.writeRecoveryCopy(31000), 1000);  // in a step: later
  s.endStep();
  EXPECT_FALSE(s.writeRecoveryCopy(31000));

  s.saveFile(dir.path("saved.sprite"));
  EXPECT_FALSE(s.recoveryDue(32000));
  EXPECT_FALSE(std::filesystem::exists(s.recovery()->copyPath()));
}

// ---- images -------------------------------------------------------------------

// Two palette and two RGBA images; animation 1 has two frames of two
// subframes, animation 2 one frame of one. The subframes show textures
// 3, 2 / 3, none / 2; textures 0 and 1 are unused.
DocumentBuilder fourImages() {
  DocumentBuilder builder;
  builder.paletteImage(1, 1, "\x01").paletteImage(1, 1, "\x02");
  builder.rgbaImage(1, 1, test::solidRgba(1, 1, {1, 2, 3, 255}));
  builder.rgbaImage(1, 1, test::solidRgba(1, 1, {4, 5, 6, 255}));
  builder.animations({2, 1}, 2);
  return builder;
}

class SessionImages : public SessionTest {
 protected:
  void SetUp() override {
    auto doc = fourImages().shared();
    const int64_t shown[][3] = {{3, 0, 0}, {0, 1, 0}, {3, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
    int i = 0;
    for (Value& anim : doc->animations())
      for (Value& frame : anim.asList()) {
        List& subs = recordField(frame, "subframes").asList();
        if (subs.size() > 1 && &anim != &doc->animations()[0]) subs.pop_back();
        for (Value& sub : subs) {
          recordField(sub, "imageNum") = Value(shown[i][0]);
          recordField(sub, "rgba") = Value(shown[i][1]);
          ++i;
        }
      }
    session.setDocument(doc);
  }
  int64_t imageNum(int a, int f, int sub) {
    return recordField(subframe(session, a, f, sub), "imageNum").asInt();
  }
};

// Each edit is one step, followed by new textures and a new image list, and
// so is its undo; a refused or failed edit leaves no step and no change.
TEST_F(SessionImages, EditsAreStepsThatUndo) {
  const Value before = stateOf(*session.document());
  try {
    session.removeImage({1, 0});
    ADD_FAILURE() << "removed an image in use";
  } catch (const SpriteError& e) {
    EXPECT_STREQ(e.what(), "the image is used by animation 1, frame 1, subframe 2 and 1 more");
  }
  EXPECT_THROW(session.editImages("Fail",
                                  [](Sprite& s) {
                                    s.images().clear();
                                    throw std::runtime_error("cannot read");
                                  }),
               std::runtime_error);
  window.refuseTextures = true;
  EXPECT_THROW(session.duplicateImage({0, 0}), std::runtime_error);
  window.refuseTextures = false;
  EXPECT_EQ(stateOf(*session.document()), before);
  EXPECT_FALSE(session.canUndo());

  const int lists = window.imageLists, prepared = window.prepared;
  session.removeImage({0, 0});
  EXPECT_EQ(session.document()->nImages(), 1);
  EXPECT_EQ(imageNum(0, 0, 0), 2);  // texture 3 is now texture 2
  EXPECT_EQ(imageNum(0, 0, 1), 0);  // RGBA image 0, counted from the RGBA images
  EXPECT_EQ(window.imageLists, lists + 1);
  EXPECT_GT(window.prepared, prepared);
  EXPECT_EQ(session.duplicateImage({0, 0}), (ImageRef{0, 1}));
  EXPECT_EQ(imageNum(0, 0, 0), 3);
  EXPECT_EQ(session.history().undoSteps(), 2u);
  session.undo();
  session.undo();
  EXPECT_EQ(stateOf(*session.document()), before);
  EXPECT_EQ(window.imageLists, lists + 4);

  EXPECT_EQ(session.removeUnusedImages(), 2);  // textures 0 and 1
  EXPECT_EQ(session.removeUnusedImages(), 0);
  EXPECT_EQ(session.history().undoSteps(), 1u);
  EXPECT_EQ(imageNum(0, 0, 0), 1);
  EXPECT_EQ(imageNum(1, 0, 0), 0);

  session.closeDocument();
  EXPECT_THROW(session.removeUnusedImages(), SpriteError);
}

// Select uses: the next subframe showing the image after the current one,
// across frames and animations, and round to the first.
TEST_F(SessionImages, ShowNextUseGoesRound) {
  const struct { int anim, frame, row; } expected[] = {{1, 1, 2}, {2, 1, 1}, {1, 1, 2}};
  for (const auto& e : expected) {
    ASSERT_TRUE(session.showNextUse({1, 0}));  // texture 2
    EXPECT_EQ(session.animationNumber(), e.anim);
    EXPECT_EQ(session.frameNumber(), e.frame);
    EXPECT_EQ(session.row(), e.row);
    EXPECT_EQ(session.frameMax(), e.anim == 1 ? 2 : 1);
  }
  ASSERT_TRUE(session.showNextUse({1, 1}));  // texture 3: frame 1, then frame 2
  EXPECT_EQ(session.frameNumber(), 2);
  EXPECT_EQ(session.row(), 1);
  EXPECT_FALSE(session.showNextUse({0, 0}));
  EXPECT_THROW(session.showNextUse({0, 7}), SpriteError);
}

// The image list's labels, counted once and again after any change.
TEST_F(SessionImages, UsageLabels) {
  const struct {
    int64_t texture, uses;
    const char* label;
  } cases[] = {{3, 5, "#3 \xC2\xB7 5 uses"}, {3, 1, "#3 \xC2\xB7 1 use"}, {4, 0, "#4 \xC2\xB7 unused"}};
  for (const auto& c : cases) EXPECT_EQ(imageUsageLabel(c.texture, c.uses), c.label);

  EXPECT_EQ(session.imageLabel(2), "#2 \xC2\xB7 2 uses");
  EXPECT_EQ(session.imageLabel(0), "#0 \xC2\xB7 unused");
  EXPECT_EQ(session.imageLabel(9), "#9 \xC2\xB7 unused");
  session.imageSelect(0);  // the current subframe (texture 3) now shows texture 0
  EXPECT_EQ(session.imageLabel(0), "#0 \xC2\xB7 1 use");
  EXPECT_EQ(session.imageLabel(3), "#3 \xC2\xB7 1 use");
}

}  // namespace
}  // namespace qorl
