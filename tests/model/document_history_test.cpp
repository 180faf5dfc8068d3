// Undo history of a document: every kind of change undone and redone,
// sharing of what did not change, groups and roll-back, the saved state and
// the memory bound.
#include "model/document_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/document_builder.h"
#include "tests/support/fails_with.h"

using namespace qorl;
using qorl::test::DocumentBuilder;
using qorl::test::FailsWith;
using qorl::test::solidRgba;

namespace {

Value& anim(Sprite& s, int a) { return s.animations()[a]; }
Value& frameAt(Sprite& s, int a, int f) { return anim(s, a).asList()[f]; }
List& subframesOf(Sprite& s, int a, int f) { return recordField(frameAt(s, a, f), "subframes").asList(); }
Value& field(Sprite& s, int a, int f, int sub, const char* key) {
  return recordField(subframesOf(s, a, f)[sub], key);
}

// Three animations of 4, 2 and 3 frames with 2 subframes each, a palette
// image and two RGBA images.
Sprite sample() {
  return DocumentBuilder()
      .paletteImage(2, 1, std::string("\x01\x02", 2))
      .rgbaImage(1, 1, solidRgba(1, 1, {255, 0, 0, 255}))
      .rgbaImage(2, 2, solidRgba(2, 2, {0, 0, 255, 128}))
      .animations({4, 2, 3}, 2)
      .build();
}

// A document state as a plain value, for before/after comparisons.
Value stateOf(const Sprite& s) { return Value(s.attributesPtr()).deepCopy(); }

struct Edit {
  const char* name;
  std::function<void(Sprite&)> apply;
  bool touchesImages = false;
};

const std::vector<Edit>& edits() {
  static const std::vector<Edit> table = {
      {"set a subframe value", [](Sprite& s) { field(s, 1, 1, 0, "x") = Value(17); }},
      {"set a real", [](Sprite& s) { field(s, 0, 3, 1, "scaleX") = Value(1.25); }},
      {"int to real of equal value", [](Sprite& s) { field(s, 0, 0, 0, "x") = Value(0.0); }},
      {"append an animation", [](Sprite& s) { s.addAnim(); }},
      {"append a frame", [](Sprite& s) { s.addFrame(2); }},
      {"append a subframe", [](Sprite& s) { s.addSubframe(0, 1); }},
      {"delete the first frame", [](Sprite& s) { anim(s, 0).asList().erase(anim(s, 0).asList().begin()); }},
      {"delete an animation in the middle",
       [](Sprite& s) { s.animations().erase(s.animations().begin() + 1); }},
      {"swap two animations", [](Sprite& s) { std::swap(s.animations()[0], s.animations()[1]); }},
      {"swap two frames", [](Sprite& s) { std::swap(frameAt(s, 2, 0), frameAt(s, 2, 1)); }},
      {"flip every direction of an animation",
       [](Sprite& s) {
         for (Value& frame : anim(s, 0).asList())
           for (Value& sub : recordField(frame, "subframes").asList())
             recordField(sub, "direction") = Value(1);
       }},
      {"copy a frame to the end",
       [](Sprite& s) { anim(s, 1).asList().push_back(frameAt(s, 1, 0).deepCopy()); }},
      {"replace an image's pixels",
       [](Sprite& s) {
         s.rgbaImages()[1].asTuple()[2] = Value::bytes(solidRgba(2, 2, {1, 2, 3, 4}));
       },
       true},
      {"add an image",
       [](Sprite& s) {
         s.rgbaImages().push_back(
             Value::tuple({Value(1), Value(1), Value::bytes(solidRgba(1, 1, {9, 9, 9, 9}))}));
         s.setAttr("ntextures", Value(4));
       },
       true},
      {"new attribute", [](Sprite& s) { s.setAttr("comment", Value::bytes("made by a tool")); }, true},
      {"attribute removed", [](Sprite& s) { s.attributes().erase(Value::bytes("pal")); }, true},
      {"whole document replaced",
       [](Sprite& s) {
         s.attributes().entries() = DocumentBuilder().animations({1}).build().attributes().entries();
       },
       true},
  };
  return table;
}

TEST(DocumentHistory, EveryKindOfChangeIsUndoneAndRedone) {
  for (const Edit& edit : edits()) {
    SCOPED_TRACE(edit.name);
    Sprite s = sample();
    DocumentHistory history;
    history.reset(s);
    const Value before = stateOf(s);
    const BytesPtr firstPixels = s.images()[0].asTuple()[2].bytesPtr();

    history.begin(s, edit.name);
    edit.apply(s);
    EXPECT_TRUE(history.end(s));
    const Value after = stateOf(s);
    ASSERT_NE(before, after);
    EXPECT_TRUE(history.modified());
    EXPECT_EQ(history.undoLabel(), edit.name);

    const HistoryChange undone = history.undo(s);
    EXPECT_TRUE(undone.done);
    EXPECT_EQ(undone.imagesChanged, edit.touchesImages);
    EXPECT_EQ(stateOf(s), before);
    EXPECT_FALSE(history.modified());
    EXPECT_FALSE(history.canUndo());
    // Pixels come back as the very same byte strings: nothing was copied.
    EXPECT_EQ(s.images()[0].asTuple()[2].bytesPtr(), firstPixels);
    EXPECT_NO_THROW(s.validate());

    EXPECT_TRUE(history.redo(s).done);
    EXPECT_EQ(stateOf(s), after);
    EXPECT_TRUE(history.modified());
    EXPECT_EQ(history.undoLabel(), edit.name);
    history.undo(s);
    EXPECT_EQ(stateOf(s), before);
  }
}

TEST(DocumentHistory, StepsStackAndANewChangeEndsRedo) {
  Sprite s = sample();
  DocumentHistory history;
  history.reset(s);
  std::vector<Value> states{stateOf(s)};
  for (int i = 1; i <= 5; ++i) {
    history.begin(s, "step " + std::to_string(i));
    field(s, 0, 0, 0, "x") = Value(i);
    if (i % 2 == 0) s.addFrame(1);
    history.end(s);
    states.push_back(stateOf(s));
  }
  for (int i = 4; i >= 1; --i) {
    history.undo(s);
    EXPECT_EQ(stateOf(s), states[i]) << i;
  }
  EXPECT_EQ(history.redoLabel(), "step 2");
  history.redo(s);
  EXPECT_EQ(stateOf(s), states[2]);

  history.begin(s, "other");
  field(s, 2, 0, 1, "red") = Value(3);
  history.end(s);
  EXPECT_FALSE(history.canRedo());
  EXPECT_EQ(history.undoSteps(), 3u);
  history.undo(s);
  EXPECT_EQ(stateOf(s), states[2]);
}

TEST(DocumentHistory, AGroupThatChangesNothingLeavesNoStep) {
  Sprite s = sample();
  DocumentHistory history;
  history.reset(s);
  history.begin(s, "nothing");
  field(s, 0, 0, 0, "x") = Value(5);
  field(s, 0, 0, 0, "x") = Value(0);
  EXPECT_FALSE(history.end(s));
  EXPECT_FALSE(history.canUndo());
  EXPECT_FALSE(history.modified());
}

TEST(DocumentHistory, NestedGroupsMakeOneStepAndCancelRollsBackItsOwnPart) {
  Sprite s = sample();
  DocumentHistory history;
  history.reset(s);
  const Value before = stateOf(s);

  history.begin(s, "tool");
  field(s, 0, 0, 0, "x") = Value(1);
  history.begin(s, "inner");
  field(s, 0, 0, 0, "y") = Value(2);
  s.addAnim();
  history.cancel(s);  // the inner part only
  EXPECT_EQ(field(s, 0, 0, 0, "y"), Value(0));
  EXPECT_EQ(s.animations().size(), 3u);
  EXPECT_EQ(field(s, 0, 0, 0, "x"), Value(1));
  history.begin(s, "inner kept");
  field(s, 0, 0, 1, "red") = Value(9);
  EXPECT_FALSE(history.end(s));
  EXPECT_TRUE(history.end(s));

  EXPECT_EQ(history.undoSteps(), 1u);
  EXPECT_EQ(history.undoLabel(), "tool");
  history.undo(s);
  EXPECT_EQ(stateOf(s), before);
}

TEST(DocumentHistory, ARaisingToolIsRolledBackWhole) {
  Sprite s = sample();
  DocumentHistory history;
  history.reset(s);
  history.begin(s, "earlier");
  field(s, 1, 0, 0, "x") = Value(4);
  history.end(s);
  const Value before = stateOf(s);

  history.begin(s, "tool");
  s.addAnim();
  std::swap(s.animations()[0], s.animations()[2]);
  s.rgbaImages().clear();
  const HistoryChange rolledBack = history.cancel(s);
  EXPECT_TRUE(rolledBack.done);
  EXPECT_TRUE(rolledBack.imagesChanged);  // the window must rebuild its textures
  EXPECT_EQ(stateOf(s), before);
  EXPECT_EQ(history.undoLabel(), "earlier");
  EXPECT_FALSE(history.canRedo());
}

TEST(DocumentHistory, ChangesOutsideGroupsBecomeTheirOwnStep) {
  Sprite s = sample();
  DocumentHistory history;
  history.reset(s);
  field(s, 0, 0, 0, "x") = Value(8);  // e.g. a script writing to the document directly
  history.begin(s, "edit");
  field(s, 0, 0, 0, "y") = Value(9);
  history.end(s);
  EXPECT_EQ(history.undoSteps(), 2u);
  history.undo(s);
  EXPECT_EQ(field(s, 0, 0, 0, "x"), Value(8));
  EXPECT_EQ(field(s, 0, 0, 0, "y"), Value(0));

  // An undo first records what changed since the last step.
  field(s, 1, 0, 0, "x") = Value(3);
  history.undo(s);
  EXPECT_EQ(field(s, 1, 0, 0, "x"), Value(0));
  EXPECT_EQ(history.redoLabel(), "Change");
}

TEST(DocumentHistory, UndoInsideAGroupIsRefused) {
  Sprite s = sample();
  DocumentHistory history;
  history.reset(s);
  history.begin(s, "tool");
  EXPECT_THAT([&] { history.undo(s); }, FailsWith("'tool' is being recorded"));
  EXPECT_THAT([&] { history.redo(s); }, FailsWith("'tool' is being recorded"));
  history.end(s);
}

TEST(DocumentHistory, SavedStateFollowsUndoRedoAndSave) {
  Sprite s = sample();
  DocumentHistory history;
  history.reset(s);
  auto edit = [&](int x) {
    history.begin(s, "edit");
    field(s, 0, 0, 0, "x") = Value(x);
    history.end(s);
  };
  edit(1);
  edit(2);
  history.markSaved(s);
  EXPECT_FALSE(history.modified());
  history.undo(s);
  EXPECT_TRUE(history.modified());
  history.redo(s);
  EXPECT_FALSE(history.modified());
  // A saved state lost from the redo list stays lost: modified until saved.
  history.undo(s);
  edit(7);
  edit(2);
  EXPECT_TRUE(history.modified());

  // A document restored from a recovery copy differs from every file.
  history.reset(s, false);
  EXPECT_TRUE(history.modified());

  // Saved inside a group (a tool that saves): its step is the saved state.
  history.reset(s);
  history.begin(s, "tool");
  field(s, 0, 0, 0, "x") = Value(3);
  history.markSaved(s);
  history.end(s);
  EXPECT_FALSE(history.modified());
  history.undo(s);
  EXPECT_TRUE(history.modified());
}

TEST(DocumentHistory, UnchangedRecordsStaySharedAndLive) {
  Sprite s = sample();
  DocumentHistory history;
  history.reset(s);
  const ListPtr untouchedAnim = anim(s, 2).listPtr();
  const DictPtr editedSubframe = subframesOf(s, 0, 1)[0].dictPtr();
  const ListPtr movedAnim = anim(s, 1).listPtr();

  history.begin(s, "edit and delete");
  field(s, 0, 1, 0, "x") = Value(11);
  s.animations().erase(s.animations().begin());
  history.end(s);
  history.undo(s);
  // The records a script may hold keep showing the document.
  EXPECT_EQ(anim(s, 2).listPtr(), untouchedAnim);
  EXPECT_EQ(anim(s, 1).listPtr(), movedAnim);
  EXPECT_EQ(field(s, 0, 1, 0, "x"), Value(0));
  EXPECT_EQ(recordField(Value(editedSubframe), "x"), Value(11));  // a record the deletion dropped
}

// A step's memory depends on what changed, not on the document's size.
TEST(DocumentHistory, StepsCostWhatTheyChanged) {
  Sprite s =
      DocumentBuilder().rgbaImage(256, 256, solidRgba(256, 256, {1, 2, 3, 4})).animations({2000}, 1).build();
  DocumentHistory history;
  history.reset(s);
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"edit", [&] { field(s, 0, 1000, 0, "x") = Value(1); }},
      {"delete the first frame", [&] { anim(s, 0).asList().erase(anim(s, 0).asList().begin()); }},
      {"insert a frame at the start",
       [&] { anim(s, 0).asList().insert(anim(s, 0).asList().begin(), Sprite::_getEmptyFrame()); }},
      {"swap two frames", [&] { std::swap(frameAt(s, 0, 10), frameAt(s, 0, 11)); }},
  };
  for (const auto& [name, change] : steps) {
    const size_t before = history.stepBytes();
    history.begin(s, name);
    change();
    ASSERT_TRUE(history.end(s)) << name;
    // The frame list itself (2,000 values) and a few records.
    EXPECT_LT(history.stepBytes() - before, 2000 * sizeof(Value) + 8192) << name;
  }
  // Equal pixels brought in again are held once, and are no change.
  const BytesPtr pixels = s.rgbaImages()[0].asTuple()[2].bytesPtr();
  s.rgbaImages()[0].asTuple()[2] = Value::bytes(solidRgba(256, 256, {1, 2, 3, 4}));
  EXPECT_FALSE(history.record(s, "same pixels"));
  EXPECT_EQ(s.rgbaImages()[0].asTuple()[2].bytesPtr(), pixels);
}

TEST(DocumentHistory, MemoryIsBoundedAndTheLatestStepStaysUndoable) {
  Sprite s = sample();
  HistoryLimits limits;
  limits.maxSteps = 3;
  limits.maxBytes = 1 << 20;
  DocumentHistory history(limits);
  history.reset(s);
  for (int i = 1; i <= 6; ++i) {
    history.begin(s, "edit");
    field(s, 0, 0, 0, "x") = Value(i);
    history.end(s);
  }
  EXPECT_EQ(history.undoSteps(), 3u);
  while (history.canUndo()) history.undo(s);
  EXPECT_EQ(field(s, 0, 0, 0, "x"), Value(3));
  EXPECT_TRUE(history.modified());  // the opened state is gone from the history

  // Steps that bring in 600 KB of pixels each: only the latest stays.
  for (int i = 0; i < 3; ++i) {
    history.begin(s, "new pixels");
    s.rgbaImages()[0] =
        Value::tuple({Value(384), Value(384), Value::bytes(solidRgba(384, 384, {uint8_t(i), 0, 0, 255}))});
    history.end(s);
  }
  EXPECT_EQ(history.undoSteps(), 1u);
  EXPECT_LE(history.stepBytes(), 700u * 1024);
  history.undo(s);
  EXPECT_EQ(s.rgbaImages()[0].asTuple()[2].asBytes(), solidRgba(384, 384, {1, 0, 0, 255}));
}

// Texture names belong to the running program, not to the document.
TEST(DocumentHistory, TheDrawingsAttributesAreNeitherRecordedNorRestored) {
  Sprite s = sample();
  s.setAttr("textures", Value::list({Value(1), Value(2), Value(3)}));
  DocumentHistory history;
  history.reset(s);
  s.setAttr("textures", Value::list({Value(7), Value(8), Value(9)}));
  s.setAttr("texsize", Value::list());
  EXPECT_FALSE(history.record(s, "new textures"));
  history.begin(s, "edit");
  field(s, 0, 0, 0, "x") = Value(5);
  history.end(s);
  history.undo(s);
  EXPECT_EQ(field(s, 0, 0, 0, "x"), Value(0));
  EXPECT_EQ(s.attr("textures"), Value::list({Value(7), Value(8), Value(9)}));
  EXPECT_TRUE(s.has("texsize"));
  EXPECT_FALSE(history.modified());
}

// A document read from a file has its state captured when first needed:
// before the first change to any document, whatever path that change
// takes, so undo brings back the state it was opened in. Until then the
// history holds the document, even if its caller let it go.
TEST(DocumentHistory, AStateCapturedLaterIsTheOpenedOne) {
  for (const bool otherDocumentFirst : {false, true}) {
    for (const Edit& edit : edits()) {
      SCOPED_TRACE(std::string(edit.name) + (otherDocumentFirst ? ", another document changed first" : ""));
      DocumentHistory history;
      Sprite doc = sample();
      const Value opened = stateOf(doc);
      history.reset(doc, true, true);
      if (otherDocumentFirst) sample().addAnim();
      edit.apply(doc);
      EXPECT_TRUE(history.record(doc, "Change"));
      EXPECT_TRUE(history.modified());
      history.undo(doc);
      EXPECT_EQ(stateOf(doc), opened);
      EXPECT_FALSE(history.modified());
    }
  }
  DocumentHistory history;
  auto doc = std::make_unique<Sprite>(sample());
  const Value opened = stateOf(*doc);
  history.reset(*doc, true, true);
  doc.reset();
  sample().addAnim();  // the capture, from the history's own hold on the document
  Sprite same = sample();
  EXPECT_FALSE(history.record(same, "Change"));  // equal to the opened state
  same.addAnim();
  EXPECT_TRUE(history.record(same, "Change"));
  history.undo(same);
  EXPECT_EQ(stateOf(same), opened);
}

// A document too deeply nested to capture is refused by reset, which then
// leaves the history with the document it had.
TEST(DocumentHistory, AStateThatCannotBeCapturedChangesNothing) {
  Sprite doc = sample();
  DocumentHistory history;
  history.reset(doc);
  field(doc, 0, 0, 0, "x") = Value(4);
  history.record(doc, "Change");
  Value deep = Value::list();
  for (int level = 0; level < kMaxSpriteNesting + 5; ++level) deep = Value::list({deep});
  Sprite deeper = sample();
  deeper.setAttr("nested", deep);
  EXPECT_THROW(history.reset(deeper), SpriteError);
  EXPECT_EQ(history.undoSteps(), 1u);
  history.undo(doc);
  EXPECT_EQ(field(doc, 0, 0, 0, "x"), Value(0));
}

TEST(DocumentHistory, NoDocumentNoSteps) {
  DocumentHistory history;
  EXPECT_FALSE(history.modified());
  EXPECT_FALSE(history.canUndo());
  Sprite s = sample();
  history.begin(s, "before a document");  // a command running while none is open
  EXPECT_FALSE(history.end(s));
  history.reset(s);
  history.begin(s, "open inside a tool");
  s.addAnim();
  Sprite other = DocumentBuilder().animations({1}).build();
  history.reset(other);  // the tool opened another document
  EXPECT_FALSE(history.end(other));
  EXPECT_FALSE(history.canUndo());
  history.clear();
  EXPECT_FALSE(history.modified());
}

}  // namespace

namespace {

// Every way the model lets a caller change a document in place counts as a
// change, so that record() may skip its comparison only when none happened.
TEST(ChangeCount, EveryMutablePathOfTheModelCounts) {
  Sprite doc = DocumentBuilder().animations({2, 1}, 2).build();
  const std::vector<std::pair<const char*, std::function<void()>>> paths = {
      {"attr", [&] { doc.attr("nImages"); }},
      {"attributes", [&] { doc.attributes(); }},
      {"setAttr", [&] { doc.setAttr("extra", Value(1)); }},
      {"recordField", [&] { recordField(frameAt(doc, 0, 0), "extraX"); }},
      {"animations", [&] { doc.animations(); }},
      {"images", [&] { doc.images(); }},
      {"rgbaImages", [&] { doc.rgbaImages(); }},
      {"addAnim", [&] { doc.addAnim(); }},
      {"addFrame", [&] { doc.addFrame(0); }},
      {"addSubframe", [&] { doc.addSubframe(0, 0); }},
      {"copyAnim", [&] { doc.copyAnim(0); }},
      {"copyFrame", [&] { doc.copyFrame(0, 0); }},
      {"copySubframe", [&] { doc.copySubframe(0, 0, 0); }},
      {"deleteAnim", [&] { doc.deleteAnim(2); }},
      {"deleteFrame", [&] { doc.deleteFrame(0, 0); }},
      {"deleteSubframe", [&] { doc.deleteSubframe(0, 0, 0); }},
      {"switchAnimWithNext", [&] { doc.switchAnimWithNext(0); }},
      {"reverseDirections", [&] { doc.reverseDirections(0); }},
      {"swapSubframes", [&] { doc.swapSubframes(0, 0, 0, 1); }},
  };
  for (const auto& [name, change] : paths) {
    SCOPED_TRACE(name);
    const uint64_t before = changeCount();
    change();
    EXPECT_GT(changeCount(), before);
  }
  const uint64_t before = changeCount();
  const Sprite& readOnly = doc;
  readOnly.attributes();
  readOnly.attr("animations");
  readOnly.animations();
  readOnly.rgbaImages();
  readOnly.validate();
  EXPECT_EQ(changeCount(), before);
}

// record() compares only when the count moved; a change through a mutable
// reference, a snapshot's restore or another document's change all count.
TEST(ChangeCount, RecordFindsChangesWhateverPathTheyTook) {
  Sprite doc = DocumentBuilder().animations({2}, 1).build();
  DocumentHistory history;
  history.reset(doc);
  EXPECT_FALSE(history.record(doc, "Change"));

  field(doc, 0, 1, 0, "x") = Value(5);
  EXPECT_TRUE(history.record(doc, "Change"));
  EXPECT_FALSE(history.record(doc, "Change"));

  Sprite other = DocumentBuilder().animations({1}).build();
  other.addAnim();  // counts, but this document did not change
  EXPECT_FALSE(history.record(doc, "Change"));
  EXPECT_EQ(history.undoSteps(), 1u);

  // Another document under the same history is compared, count or not.
  Sprite copy = DocumentBuilder().animations({3}, 1).build();
  EXPECT_TRUE(history.record(copy, "Change"));

  history.reset(doc);
  history.begin(doc, "step");
  field(doc, 0, 0, 0, "y") = Value(2);
  history.cancel(doc);  // restored: in step with the latest state again
  EXPECT_EQ(field(doc, 0, 0, 0, "y"), Value(0));
  EXPECT_FALSE(history.record(doc, "Change"));
}

}  // namespace
