// The Edit menu's structure commands on the real main window: the document
// after each, the spin control, slider and subframe selection, at both ends
// of the lists and for the only element.
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "session/command_ids.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"

using namespace qorl::test;
using namespace qorl;
using namespace qorl::editor;
using qorl::List;
using qorl::recordField;
using qorl::Value;

namespace {

class Structure : public MainFrameTest {
 protected:
  // Animations of the given frame counts; frame f of animation a has
  // extraX 100 a + f, and its subframes x = 1, 2, ...
  void open(const std::vector<int>& framesPerAnim, int subframes = 1) {
    auto doc = DocumentBuilder()
                   .rgbaImage(1, 1, solidRgba(1, 1, {255, 255, 255, 255}))
                   .animations(framesPerAnim, subframes)
                   .shared();
    for (Value& anim : doc->animations())
      for (Value& f : anim.asList()) {
        int x = 0;
        for (Value& sub : recordField(f, "subframes").asList()) recordField(sub, "x") = Value(++x);
      }
    frame->setDocument(doc);
  }

  // As the user picks them: the spin control, the slider, a list row.
  void chooseAnimation(int number) {
    frame->session.setAnimationNumber(number);
    wxSpinEvent event(wxEVT_SPINCTRL, frame->animspin->GetId());
    event.SetEventObject(frame->animspin);
    frame->ProcessWindowEvent(event);
  }
  void chooseFrame(int number) {
    frame->session.setFrameNumber(number);
    wxScrollEvent event(wxEVT_SCROLL_CHANGED, frame->frameslider->GetId(), number);
    event.SetEventObject(frame->frameslider);
    frame->frameslider->GetEventHandler()->ProcessEvent(event);
  }
  void chooseRow(long row) {
    for (long r : selectedRows(frame->lsubframes))
      frame->lsubframes->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    frame->lsubframes->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_EQ(frame->currentParams, row);
  }

  // What the document holds: extraX of each animation's first frame, of
  // each frame of the current animation, and x of each subframe of the
  // current frame.
  std::vector<int64_t> animationTags() {
    std::vector<int64_t> tags;
    for (const Value& anim : frame->sprite->animations())
      tags.push_back(recordField(anim.asList().at(0), "extraX").asInt());
    return tags;
  }
  std::vector<int64_t> frameTags() {
    std::vector<int64_t> tags;
    for (const Value& f : frame->sprite->animations().at(frame->animspin->GetValue() - 1).asList())
      tags.push_back(recordField(f, "extraX").asInt());
    return tags;
  }
  std::vector<int64_t> subframeTags() {
    std::vector<int64_t> tags;
    for (const Value& sub : recordField(*frame->currentFrame(), "subframes").asList())
      tags.push_back(recordField(sub, "x").asInt());
    return tags;
  }
  std::vector<std::string> subframeRows(size_t subframes) {
    std::vector<std::string> rows{"Frame info"};
    for (size_t i = 1; i <= subframes; ++i) rows.push_back("Subframe " + std::to_string(i));
    return rows;
  }
};

constexpr int64_t kNew = 99999;  // extraX of a default frame

TEST_F(Structure, AnimationCommands) {
  const struct {
    const char* name;
    std::vector<int> frames;
    int current, frame, command;
    std::vector<int64_t> after;
    int spin, spinMax;
  } cases[] = {
      {"insert", {2, 3, 2}, 2, 2, ID_ADD_ANIM, {0, 100, 200, kNew}, 2, 4},
      {"copy", {2, 3, 2}, 2, 2, ID_COPY_ANIM, {0, 100, 200, 100}, 2, 4},
      {"delete the last", {2, 3, 2}, 3, 2, ID_DEL_ANIM, {0, 100}, 2, 2},
      {"delete the first", {2, 3, 2}, 1, 2, ID_DEL_ANIM, {100, 200}, 1, 2},
      {"delete a middle one", {2, 3, 2}, 2, 2, ID_DEL_ANIM, {0, 200}, 2, 2},
      {"delete the only one", {1}, 1, 1, ID_DEL_ANIM, {kNew}, 1, 1},
      {"switch the first", {2, 3, 2}, 1, 2, ID_SWITCH_ANIM, {100, 0, 200}, 1, 3},
      {"switch the last", {2, 3, 2}, 3, 2, ID_SWITCH_ANIM, {0, 100, 200}, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.frames, 2);
    chooseAnimation(c.current);
    chooseFrame(c.frame);
    chooseRow(2);
    const int sliderMin = frame->frameslider->GetMin(), sliderMax = frame->frameslider->GetMax();
    command(frame, c.command);
    EXPECT_EQ(animationTags(), c.after);
    EXPECT_EQ(frame->animspin->GetValue(), c.spin);
    EXPECT_EQ(frame->animspin->GetMin(), 1);
    EXPECT_EQ(frame->animspin->GetMax(), c.spinMax);
    // The slider is left alone, range and value.
    EXPECT_EQ(frame->frameslider->GetValue(), c.frame);
    EXPECT_EQ(frame->frameslider->GetMin(), sliderMin);
    EXPECT_EQ(frame->frameslider->GetMax(), sliderMax);
    // A refresh selects the first subframe; switching the last refreshes nothing.
    const long row = c.command == ID_SWITCH_ANIM && c.current == 3 ? 2 : 1;
    EXPECT_EQ(frame->currentParams, row);
    EXPECT_EQ(selectedRows(frame->lsubframes), std::vector<long>{row});
  }
}

// The default animation put in place of the only one holds one frame with
// one default subframe. The slider keeps naming frame 3, which the new
// animation lacks: the subframe list then stays empty until another frame
// or animation is chosen.
TEST_F(Structure, DeletingTheOnlyAnimationLeavesADefaultOne) {
  open({3}, 2);
  chooseFrame(3);
  command(frame, ID_DEL_ANIM);
  ASSERT_EQ(frame->sprite->animations().size(), 1u);
  const List& frames = frame->sprite->animations()[0].asList();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], qorl::Sprite::_getEmptyFrame());
  EXPECT_EQ(frame->animspin->GetValue(), 1);
  EXPECT_EQ(frame->frameslider->GetValue(), 3);
  EXPECT_EQ(frame->lsubframes->GetItemCount(), 0);
  chooseAnimation(1);
  EXPECT_EQ(rowTexts(frame->lsubframes), subframeRows(1));
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
}

TEST_F(Structure, FrameCommands) {
  const struct {
    const char* name;
    int frames, current, command;
    std::vector<int64_t> after;
    int slider;
  } cases[] = {
      {"insert", 3, 2, ID_ADD_FRAME, {100, 101, 102, kNew}, 2},
      {"copy the last", 3, 3, ID_COPY_FRAME, {100, 101, 102, 102}, 3},
      {"copy the first", 3, 1, ID_COPY_FRAME, {100, 101, 102, 100}, 1},
      {"delete the last", 3, 3, ID_DEL_FRAME, {100, 101}, 2},
      {"delete the first", 3, 1, ID_DEL_FRAME, {101, 102}, 1},
      {"delete the only one", 1, 1, ID_DEL_FRAME, {kNew}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The frames of animation 2; animation 1 and the spin control stay.
    open({2, c.frames}, 2);
    chooseAnimation(2);
    chooseFrame(c.current);
    chooseRow(2);
    command(frame, c.command);
    EXPECT_EQ(frameTags(), c.after);
    EXPECT_EQ(frame->sprite->getNFrames(0), 2);
    EXPECT_EQ(frame->animspin->GetValue(), 2);
    EXPECT_EQ(frame->frameslider->GetValue(), c.slider);
    EXPECT_EQ(frame->frameslider->GetMin(), 1);
    if (c.after.size() == 1)
      expectSingleValueRange(frame->frameslider);
    else
      EXPECT_EQ(frame->frameslider->GetMax(), static_cast<int>(c.after.size()));
    EXPECT_EQ(frame->currentParams, 1);
    EXPECT_EQ(rowTexts(frame->lsubframes),
              subframeRows(recordField(*frame->currentFrame(), "subframes").asList().size()));
  }
}

// Edit > Insert in-betweens... asks how many and the easing (answered from
// the queue), inserts after the current frame and keeps it current; on the
// last frame it only says why, and the Python face raises ValueError.
TEST_F(Structure, InsertInbetweensFromTheMenuAndThePythonFace) {
  open({3});
  chooseFrame(1);
  queueDialogAnswer(pybind11::int_(3));
  queueDialogAnswer(pybind11::str("ease in"));
  command(frame, ID_INSERT_INBETWEENS);
  EXPECT_EQ(dialogAnswersLeft(), 0u);
  // extraX 0 to 1 at t = 1/16, 1/4 and 9/16.
  EXPECT_EQ(frameTags(), (std::vector<int64_t>{0, 0, 0, 1, 1, 2}));
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  EXPECT_EQ(frame->frameslider->GetMax(), 6);
  EXPECT_TRUE(frame->canUndo());

  chooseFrame(6);
  queueDialogAnswer(pybind11::str("ok"));  // the message
  command(frame, ID_INSERT_INBETWEENS);
  EXPECT_EQ(dialogAnswersLeft(), 0u);
  EXPECT_EQ(frameTags().size(), 6u);

  pybind11::module_ qorl = pybind11::module_::import("qorl");
  pybind11::object window = qorl.attr("main_window")();
  try {
    window.attr("insertInbetweens")(1);
    ADD_FAILURE() << "no error on the last frame";
  } catch (const pybind11::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_ValueError));
  }
  chooseFrame(5);
  window.attr("insertInbetweens")(1, "linear");
  EXPECT_EQ(frameTags().size(), 7u);
  frame->session.undo();
  frame->session.undo();
  EXPECT_EQ(frameTags(), (std::vector<int64_t>{0, 1, 2}));
}

TEST_F(Structure, SubframeCommands) {
  const struct {
    const char* name;
    int subframes;
    long row;
    int command;
    std::vector<int64_t> after;
    long rowAfter;
  } cases[] = {
      {"insert", 3, 2, ID_ADD_SUBFRAME, {1, 2, 3, 0}, 1},
      {"copy the last", 3, 3, ID_COPY_SUBFRAME, {1, 2, 3, 3}, 1},
      {"copy the first", 3, 1, ID_COPY_SUBFRAME, {1, 2, 3, 1}, 1},
      {"delete the first", 3, 1, ID_DEL_SUBFRAME, {2, 3}, 1},
      {"delete the last", 3, 3, ID_DEL_SUBFRAME, {1, 2}, 1},
      {"delete the only one", 1, 1, ID_DEL_SUBFRAME, {0}, 1},
      {"move the second forward", 3, 2, ID_MENU_MOVE_FORWARD, {2, 1, 3}, 1},
      {"move the first forward", 3, 1, ID_MENU_MOVE_FORWARD, {1, 2, 3}, 1},
      {"move the first backward", 3, 1, ID_MENU_MOVE_BACKWARD, {2, 1, 3}, 2},
      {"move the last backward", 3, 3, ID_MENU_MOVE_BACKWARD, {1, 2, 3}, 3},
      // With "Frame info" chosen there is no current subframe.
      {"copy on frame info", 3, 0, ID_COPY_SUBFRAME, {1, 2, 3}, 0},
      {"delete on frame info", 3, 0, ID_DEL_SUBFRAME, {1, 2, 3}, 0},
      {"forward on frame info", 3, 0, ID_MENU_MOVE_FORWARD, {1, 2, 3}, 0},
      {"backward on frame info", 3, 0, ID_MENU_MOVE_BACKWARD, {1, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open({2}, c.subframes);
    chooseFrame(2);
    chooseRow(c.row);
    command(frame, c.command);
    EXPECT_EQ(subframeTags(), c.after);
    EXPECT_EQ(rowTexts(frame->lsubframes), subframeRows(c.after.size()));
    EXPECT_EQ(frame->currentParams, c.rowAfter);
    EXPECT_EQ(selectedRows(frame->lsubframes), std::vector<long>{c.rowAfter});
    // The parameter list shows the chosen row: after a move, the moved
    // subframe's own values.
    if (c.rowAfter > 0)
      EXPECT_EQ(rowTexts(frame->lparams).at(0), std::to_string(c.after[c.rowAfter - 1]));
    else
      EXPECT_EQ(rowTexts(frame->lparams, 1),
                (std::vector<std::string>{"Extra X", "Extra Y", "Duration (ms)"}));
    EXPECT_EQ(frame->frameslider->GetValue(), 2);
  }
}

// A, B, then a copy of A as the third; deleting the third leaves A, B.
TEST_F(Structure, DeletingACopiedSubframeLeavesTheOthersInOrder) {
  open({1}, 2);
  recordField(recordField(*frame->currentFrame(), "subframes").asList()[0], "red") = Value(10);
  command(frame, ID_COPY_SUBFRAME);
  ASSERT_EQ(subframeTags(), (std::vector<int64_t>{1, 2, 1}));
  chooseRow(3);
  command(frame, ID_DEL_SUBFRAME);
  EXPECT_EQ(subframeTags(), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(recordField(recordField(*frame->currentFrame(), "subframes").asList()[0], "red"), Value(10));
}

TEST_F(Structure, CopiedAnimationIsIndependent) {
  open({2, 1});
  command(frame, ID_COPY_ANIM);
  List& anims = frame->sprite->animations();
  recordField(recordField(anims[2].asList()[1], "subframes").asList()[0], "x") = Value(-5);
  recordField(anims[2].asList()[0], "extraY") = Value(7);
  EXPECT_EQ(recordField(recordField(anims[0].asList()[1], "subframes").asList()[0], "x"), Value(1));
  EXPECT_EQ(recordField(anims[0].asList()[0], "extraY"), Value(kNew));
}

TEST_F(Structure, ReverseTurnsDirectionsOfTheCurrentAnimationOnly) {
  open({2, 1}, 2);
  chooseAnimation(2);
  auto direction = [&](int a, int f, int s) -> Value& {
    return recordField(recordField(frame->sprite->animations()[a].asList()[f], "subframes").asList()[s],
                       "direction");
  };
  direction(1, 0, 0) = Value(0);
  direction(1, 0, 1) = Value(2);
  direction(0, 0, 0) = Value(0);
  direction(0, 1, 1) = Value(1);
  command(frame, ID_REVERSE_ANIM);
  EXPECT_EQ(direction(1, 0, 0), Value(1));
  EXPECT_EQ(direction(1, 0, 1), Value(0));
  EXPECT_EQ(direction(0, 0, 0), Value(0));
  EXPECT_EQ(direction(0, 1, 1), Value(1));
  chooseAnimation(1);
  command(frame, ID_REVERSE_ANIM);
  EXPECT_EQ(direction(0, 0, 0), Value(1));
  EXPECT_EQ(direction(0, 1, 1), Value(0));
  EXPECT_EQ(direction(1, 0, 1), Value(0));
}

// The Edit menu opened and its first entry chosen with real key presses.
TEST_F(Structure, EditMenuThroughTheKeyboard) {
  open({1, 1});
  typeOn(frame, 'e', wxMOD_ALT);
  wxUIActionSimulator().Char(WXK_RETURN);  // the open menu has the focus now
  ASSERT_TRUE(pumpUntil([&] { return frame->sprite->animations().size() == 3; }))
      << "Insert a new animation did not run";
  EXPECT_EQ(frame->animspin->GetMax(), 3);
}

}  // namespace
