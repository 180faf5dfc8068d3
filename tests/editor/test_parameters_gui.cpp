// The subframe and parameter lists, in-place edits, drags on the view and
// selection moves, on the real main window under a (virtual) display.
#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/mainframe.h"
#include "model/sprite.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"

using qorl::Value;
using namespace qorl::test;

namespace {

// A document of one animation of one frame holding `subframes` default
// subframes, with one 1x1 RGBA image for them to show.
std::shared_ptr<qorl::Sprite> makeSprite(int subframes) {
  // Each subframe() gives one default subframe, so the frame holds exactly `subframes` of them.
  std::vector<Value> subs;
  for (int i = 0; i < subframes; ++i) subs.push_back(subframe());
  return DocumentBuilder().rgbaImage(1, 1, solidRgba(1, 1, {255, 0, 0, 255})).frame(subs).shared();
}

// Descriptions in parameter-row order: row 4 is Red, row 8 Scale X, and so on, as InPlaceEdits
// uses them.
const std::vector<std::string> kSubframeDescriptions = {"Pos X",   "Pos Y",   "Image num", "Direction",
                                                        "Red",     "Green",   "Blue",      "Alpha",
                                                        "Scale X", "Scale Y", "RGBA?"};
// The scales are reals, so they show as "1.0"; all other fields are integers.
const std::vector<std::string> kDefaultSubframeTexts = {"0",   "0",   "0",   "0",   "255", "255",
                                                        "255", "255", "1.0", "1.0", "0"};

// Runs on the real main window and adds helpers to open a document, reach subframe fields, and
// send list and view events.
class Parameters : public MainFrameTest {
 protected:
  void open(int subframes) {
    frame->setDocument(makeSprite(subframes));
    // Opening a document selects row 1, the first subframe, rather than the frame-info row 0.
    ASSERT_EQ(frame->currentParams, 1);
  }

  Value& subframe(int i) {
    // Indexes are zero-based in the frame's subframe list, while list rows are one higher because
    // row 0 is frame info. at() throws out_of_range past the end.
    return qorl::recordField(*frame->currentFrame(), "subframes").asList().at(static_cast<size_t>(i));
  }
  Value& field(int sub, const char* key) { return qorl::recordField(subframe(sub), key); }

  // Sends an in-place edit's end through the list's own event handling;
  // returns whether the list control would keep the typed text.
  bool endEdit(long row, const wxString& text) {
    wxListEvent event(wxEVT_LIST_END_LABEL_EDIT, frame->lparams->GetId());
    event.SetEventObject(frame->lparams);
    // The row goes into both the event's index and its item, so either accessor yields it.
    event.m_itemIndex = row;
    event.m_item.SetId(row);
    event.m_item.SetText(text);
    frame->lparams->GetEventHandler()->ProcessEvent(event);
    // False when a handler vetoed the edit.
    return event.IsAllowed();
  }

  // Mouse events go to the view, whose handlers hand them to the window.
  void mouse(wxEventType type, int x, int y, bool left, bool control = false, bool alt = false,
             bool shift = false) {
    wxMouseEvent event(type);
    event.SetEventObject(frame->glcanvas);
    event.SetPosition(wxPoint(x, y));
    event.SetLeftDown(left);
    event.SetControlDown(control);
    event.SetAltDown(alt);
    event.SetShiftDown(shift);
    frame->glcanvas->GetEventHandler()->ProcessEvent(event);
  }
  void press(int x, int y) { mouse(wxEVT_LEFT_DOWN, x, y, true); }
  void drag(int x, int y, bool control = false, bool alt = false, bool shift = false) {
    mouse(wxEVT_MOTION, x, y, true, control, alt, shift);
  }
  void release(int x, int y) { mouse(wxEVT_LEFT_UP, x, y, false); }

  void selectSubframeRow(long row) {
    // Selecting through the control fires its selection event, which is what changes currentParams
    // in these tests.
    frame->lsubframes->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
};

TEST_F(Parameters, ListsShowTheFrameAndTheFirstSubframe) {
  // Three subframes give four rows, with frame info first and row 1 selected.
  open(3);
  EXPECT_EQ(rowTexts(frame->lsubframes, 0),
            (std::vector<std::string>{"Frame info", "Subframe 1", "Subframe 2", "Subframe 3"}));
  EXPECT_EQ(selectedRows(frame->lsubframes), std::vector<long>{1});
  EXPECT_EQ(rowTexts(frame->lparams, 0), kDefaultSubframeTexts);
  EXPECT_EQ(rowTexts(frame->lparams, 1), kSubframeDescriptions);

  // Values keep their kind: an integer scale shows as an integer, a real
  // position as a real.
  field(1, "x") = Value(-7);
  field(1, "y") = Value(3.5);
  field(1, "scaleX") = Value(2);
  // 0.1 + 0.2 is not exactly 0.3 as a double, yet it shows as "0.3", so reals are shown with fewer
  // digits than needed to round-trip.
  field(1, "scaleY") = Value(0.1 + 0.2);
  field(1, "alpha") = Value(1e-5);
  // Row 2 is subframe index 1, the one whose fields were just changed.
  selectSubframeRow(2);
  EXPECT_EQ(frame->currentParams, 2);
  auto texts = rowTexts(frame->lparams, 0);
  ASSERT_EQ(texts.size(), 11u);
  EXPECT_EQ(texts[0], "-7");
  EXPECT_EQ(texts[1], "3.5");
  EXPECT_EQ(texts[7], "1e-05");
  EXPECT_EQ(texts[8], "2");
  EXPECT_EQ(texts[9], "0.3");
}

TEST_F(Parameters, FrameInfoShowsTheFrameValues) {
  open(2);
  // The frame-info row lists the frame's Extra X, Extra Y and duration instead of subframe fields.
  selectSubframeRow(0);
  EXPECT_EQ(frame->currentParams, 0);
  EXPECT_EQ(rowTexts(frame->lparams, 0), (std::vector<std::string>{"99999", "99999", "100"}));
  EXPECT_EQ(rowTexts(frame->lparams, 1), (std::vector<std::string>{"Extra X", "Extra Y", "Duration (ms)"}));
}

TEST_F(Parameters, DeselectingARowKeepsWhatIsShown) {
  open(3);
  selectSubframeRow(3);
  ASSERT_EQ(frame->currentParams, 3);
  field(2, "x") = Value(42);
  // update refreshes the list to 42 before the deselect, and deselecting row 3 keeps both
  // currentParams and that text.
  frame->update();
  frame->lsubframes->SetItemState(3, 0, wxLIST_STATE_SELECTED);
  EXPECT_EQ(frame->currentParams, 3);
  EXPECT_EQ(rowTexts(frame->lparams, 0)[0], "42");
}

TEST_F(Parameters, FrameWithoutSubframesListsFrameInfoAlone) {
  open(1);
  qorl::recordField(*frame->currentFrame(), "subframes").asList().clear();
  frame->updateLists();
  EXPECT_EQ(rowTexts(frame->lsubframes, 0), std::vector<std::string>{"Frame info"});
  EXPECT_TRUE(selectedRows(frame->lsubframes).empty());
  EXPECT_EQ(frame->lparams->GetItemCount(), 0);
  // currentParams stays 1 even though no row is selected.
  EXPECT_EQ(frame->currentParams, 1);
  // Nothing to drag or edit.
  press(10, 10);
  drag(20, 20);
  // With no parameter rows, an edit is vetoed and no rows appear.
  EXPECT_FALSE(endEdit(0, "5"));
  EXPECT_EQ(frame->lparams->GetItemCount(), 0);
}

TEST_F(Parameters, PositionOutsideTheDocumentLeavesTheSubframeListEmpty) {
  open(2);
  selectSubframeRow(2);
  // A slider that names a frame past the animation's end (as deleting or
  // switching animations can leave it).
  frame->session.setFrameRange(1, 2);
  // Range 1..2 with frame 2 names a frame past this one-frame animation, so no subframe rows are
  // listed, while the parameter list keeps its descriptions.
  frame->session.setFrameNumber(2);
  frame->updateLists();
  EXPECT_EQ(frame->lsubframes->GetItemCount(), 0);
  EXPECT_EQ(frame->currentParams, 2);
  EXPECT_EQ(rowTexts(frame->lparams, 1), kSubframeDescriptions);
}

enum class Kind { Int, Real };

// One in-place edit: the typed text for a row, the field it targets, whether it is stored, and the
// stored value and row text expected afterwards.
struct EditCase {
  long row;
  const char* text;
  const char* key;
  bool stored;
  Kind kind;
  double value;       // stored value when `stored`
  const char* shown;  // the row's text afterwards
};

TEST_F(Parameters, InPlaceEdits) {
  // The cases run in order on subframe 0, each from where the last left off. After "0", red stays
  // 0 for "256", "-1" and "12.5". "300" leaves alpha at 255. Positions take any integer, with
  // spaces, "+" or leading zeros ("007" gives 7). Scales store reals even from "2", shown as
  // "2.0". "1,5" is rejected.
  const EditCase cases[] = {
      {4, "255", "red", true, Kind::Int, 255, "255"},
      {4, "0", "red", true, Kind::Int, 0, "0"},
      {4, "256", "red", false, Kind::Int, 0, "0"},
      {4, "-1", "red", false, Kind::Int, 0, "0"},
      {4, "12.5", "red", false, Kind::Int, 0, "0"},
      {7, "300", "alpha", false, Kind::Int, 255, "255"},
      {0, " -3 ", "x", true, Kind::Int, -3, "-3"},
      {0, "abc", "x", false, Kind::Int, -3, "-3"},
      {0, "3.5", "x", false, Kind::Int, -3, "-3"},
      {1, "+12", "y", true, Kind::Int, 12, "12"},
      {2, "-1", "imageNum", true, Kind::Int, -1, "-1"},
      {3, "007", "direction", true, Kind::Int, 7, "7"},
      {8, "1.5", "scaleX", true, Kind::Real, 1.5, "1.5"},
      {8, "2", "scaleX", true, Kind::Real, 2.0, "2.0"},
      {9, "-.25", "scaleY", true, Kind::Real, -0.25, "-0.25"},
      {9, "1,5", "scaleY", false, Kind::Real, -0.25, "-0.25"},
      {10, "yes", "rgba", true, Kind::Int, 0, "0"},  // accepted, stores nothing
  };
  open(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " text \"" << c.text << '"');
    // The return value is not checked; only the stored value and the shown text count.
    endEdit(c.row, c.text);
    const Value& v = field(0, c.key);
    if (c.kind == Kind::Int) {
      ASSERT_TRUE(v.isInt());
      EXPECT_EQ(v.asInt(), static_cast<int64_t>(c.value));
    } else {
      ASSERT_TRUE(v.isReal());
      EXPECT_EQ(v.asReal(), c.value);
    }
    // A rejected edit leaves the row showing the old stored value, not the typed text.
    EXPECT_EQ(rowTexts(frame->lparams, 0).at(c.row), c.shown);
    EXPECT_EQ(rowTexts(frame->lparams, 1), kSubframeDescriptions);
  }
  // The second subframe was never touched.
  selectSubframeRow(2);
  // Row 2 is subframe 1, which still holds all its defaults.
  EXPECT_EQ(rowTexts(frame->lparams, 0), kDefaultSubframeTexts);
}

TEST_F(Parameters, EditsWhileFrameInfoIsSelectedAreVetoed) {
  open(1);
  selectSubframeRow(0);
  // Both frame-info rows refuse edits, leaving extraX at 99999 and subframe 0 untouched.
  EXPECT_FALSE(endEdit(0, "5"));
  EXPECT_FALSE(endEdit(1, "5"));
  EXPECT_EQ(qorl::recordField(*frame->currentFrame(), "extraX").asInt(), 99999);
  EXPECT_EQ(rowTexts(frame->lparams, 0), (std::vector<std::string>{"99999", "99999", "100"}));
  EXPECT_EQ(field(0, "x").asInt(), 0);
}

// The whole road of an edit through the list control's own editor: the row
// ends up showing the stored value, not the typed text.
TEST_F(Parameters, EditThroughTheListControl) {
  open(1);
  frame->lparams->SetFocus();
  // Row 8 is Scale X. The Return key ends the edit, and pump lets the end-edit event run before
  // the checks.
  wxTextCtrl* editor = frame->lparams->EditLabel(8);
  ASSERT_NE(editor, nullptr);
  editor->SetValue("2");
  wxKeyEvent enter(wxEVT_CHAR);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(editor);
  editor->GetEventHandler()->ProcessEvent(enter);
  pump(50);
  ASSERT_TRUE(field(0, "scaleX").isReal());
  EXPECT_EQ(field(0, "scaleX").asReal(), 2.0);
  EXPECT_EQ(rowTexts(frame->lparams, 0)[8], "2.0");
  // Ending the edit keeps all eleven rows.
  EXPECT_EQ(frame->lparams->GetItemCount(), 11);
}

TEST_F(Parameters, PlainDragMovesInSeveralSteps) {
  // The steps (+3,+1), (+4,+3) and (+3,+1) add up to (10,5), the full distance from the press
  // point, so each step adds the pointer's movement to the position.
  open(2);
  press(100, 100);
  drag(103, 101);
  drag(107, 104);
  drag(110, 105);
  release(110, 105);
  EXPECT_EQ(field(0, "x").asInt(), 10);
  EXPECT_EQ(field(0, "y").asInt(), 5);
  EXPECT_TRUE(field(0, "x").isInt());
  EXPECT_EQ(rowTexts(frame->lparams, 0)[0], "10");
  EXPECT_EQ(rowTexts(frame->lparams, 0)[1], "5");
  EXPECT_EQ(field(1, "x").asInt(), 0);  // only the selected subframe moves
  EXPECT_EQ(frame->mx, 110);
  EXPECT_EQ(frame->my, 105);
}

TEST_F(Parameters, ControlDragScales) {
  open(1);
  press(50, 50);
  // Ten one-pixel steps right take Scale X from 1.0 to 1.1, so a scale moves 0.01 per pixel.
  for (int x = 51; x <= 60; ++x) drag(x, 50, true);
  EXPECT_EQ(rowTexts(frame->lparams, 0)[8], "1.1");
  EXPECT_EQ(rowTexts(frame->lparams, 0)[9], "1.0");
  EXPECT_NEAR(field(0, "scaleX").asReal(), 1.1, 1e-12);
  // Three pixels up lower Scale Y from 1.0 to 0.97.
  drag(60, 47, true);  // up lowers the height
  EXPECT_EQ(rowTexts(frame->lparams, 0)[9], "0.97");
  EXPECT_TRUE(field(0, "scaleY").isReal());
  EXPECT_EQ(field(0, "x").asInt(), 0);  // no move while scaling
}

TEST_F(Parameters, OtherModifiersChangeNothing) {
  // Every modifier mix other than none or Control alone.
  struct {
    bool control, alt, shift;
  } combos[] = {{false, true, false}, {false, false, true}, {true, true, false},
                {true, false, true},  {false, true, true},  {true, true, true}};
  open(1);
  press(0, 0);
  int x = 0;
  for (const auto& m : combos) {
    x += 7;
    drag(x, x, m.control, m.alt, m.shift);
    EXPECT_EQ(frame->mx, x);  // the pointer is still followed
  }
  EXPECT_EQ(rowTexts(frame->lparams, 0), kDefaultSubframeTexts);
  // The next plain step starts from the last pointer position.
  drag(x + 2, x + 1);
  EXPECT_EQ(field(0, "x").asInt(), 2);
  EXPECT_EQ(field(0, "y").asInt(), 1);
}

TEST_F(Parameters, DragWithFrameInfoSelectedChangesNothing) {
  // With frame info selected, neither a plain drag nor a Control drag changes any subframe.
  open(2);
  selectSubframeRow(0);
  press(10, 10);
  drag(30, 30);
  drag(40, 50, true);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(qorl::recordField(subframe(i), "x").asInt(), 0);
  EXPECT_EQ(field(0, "scaleX").asReal(), 1.0);
  EXPECT_EQ(rowTexts(frame->lparams, 0), (std::vector<std::string>{"99999", "99999", "100"}));
}

TEST_F(Parameters, MovingWithoutTheButtonKeepsThePressPoint) {
  open(1);
  press(100, 100);
  // Moving without the button leaves mx and my at the press point, so the next drag is measured
  // from 100,100 and moves x by 5.
  mouse(wxEVT_MOTION, 150, 170, false);
  EXPECT_EQ(frame->mx, 100);
  EXPECT_EQ(frame->my, 100);
  EXPECT_EQ(field(0, "x").asInt(), 0);
  drag(105, 100);
  EXPECT_EQ(field(0, "x").asInt(), 5);
  EXPECT_EQ(field(0, "y").asInt(), 0);
}

// Each step starts from the list's text, not from the document.
TEST_F(Parameters, DragReadsValuesBackFromTheList) {
  open(1);
  // The list still shows 0, so a 1-pixel drag gives 1, not 101.
  field(0, "x") = Value(100);  // changed behind the list's back
  press(0, 0);
  drag(1, 0);
  EXPECT_EQ(field(0, "x").asInt(), 1);

  // A position the list shows as a real cannot be dragged.
  field(0, "x") = Value(3.5);
  frame->update();
  // From 1,0 to 5,5 neither x nor y changes, since x shows as 3.5, yet mx still follows the
  // pointer to 5.
  drag(5, 5);
  EXPECT_TRUE(field(0, "x").isReal());
  EXPECT_EQ(field(0, "x").asReal(), 3.5);
  EXPECT_EQ(field(0, "y").asInt(), 0);
  EXPECT_EQ(frame->mx, 5);
}

TEST_F(Parameters, NoDocumentNoChange) {
  // Drags, list updates, selection moves and setters all run without a document, and none of them
  // creates one or fills the lists.
  press(0, 0);
  drag(10, 10);
  EXPECT_EQ(frame->mx, 0);
  frame->updateLists();
  wxCommandEvent none;
  frame->moveFront(none);
  EXPECT_EQ(frame->lsubframes->GetItemCount(), 0);
  EXPECT_EQ(frame->lparams->GetItemCount(), 0);
  EXPECT_EQ(frame->currentParams, -1);
  frame->setExtraX(Value(5));
  frame->setSubValue("x", Value(5), 0);
  EXPECT_FALSE(frame->sprite);
}

TEST_F(Parameters, SelectionMoves) {
  open(3);
  wxCommandEvent none;
  // moveFront goes to the last row, 3; moveForward stays there. moveBackward steps back one row,
  // moveBack goes to row 0, and moveBackward at row 0 stays put.
  frame->moveFront(none);
  EXPECT_EQ(frame->currentParams, 3);
  EXPECT_EQ(selectedRows(frame->lsubframes), std::vector<long>{3});
  frame->moveForward(none);  // no row 4
  EXPECT_EQ(frame->currentParams, 3);
  frame->moveBackward(none);
  EXPECT_EQ(frame->currentParams, 2);
  EXPECT_EQ(selectedRows(frame->lsubframes), std::vector<long>{2});
  EXPECT_EQ(rowTexts(frame->lparams, 1), kSubframeDescriptions);
  frame->moveBack(none);
  EXPECT_EQ(frame->currentParams, 0);
  EXPECT_EQ(selectedRows(frame->lsubframes), std::vector<long>{0});
  EXPECT_EQ(rowTexts(frame->lparams, 1), (std::vector<std::string>{"Extra X", "Extra Y", "Duration (ms)"}));
  frame->moveBackward(none);
  EXPECT_EQ(frame->currentParams, 0);
}

TEST_F(Parameters, SetValuesWithoutRefresh) {
  open(2);
  // The setters change the document but not the list texts.
  frame->setExtraX(Value(-4));
  frame->setExtraY(Value(2.5));
  frame->setSubValue("red", Value(9), 1);
  Value& fr = *frame->currentFrame();
  EXPECT_EQ(qorl::recordField(fr, "extraX").asInt(), -4);
  EXPECT_EQ(qorl::recordField(fr, "extraY").asReal(), 2.5);
  EXPECT_EQ(field(1, "red").asInt(), 9);
  EXPECT_EQ(rowTexts(frame->lparams, 0), kDefaultSubframeTexts);  // no refresh

  // Index 2 is past the two subframes, and -1 is below the first. An unknown key, a bytes value
  // and an empty Value are refused. The record keeps its 11 fields, so no failed call adds a key.
  EXPECT_THROW(frame->setSubValue("red", Value(1), 2), std::out_of_range);
  EXPECT_THROW(frame->setSubValue("red", Value(1), -1), std::out_of_range);
  EXPECT_THROW(frame->setSubValue("colour", Value(1), 0), std::invalid_argument);
  EXPECT_THROW(frame->setSubValue("x", Value::bytes("1"), 0), std::invalid_argument);
  EXPECT_THROW(frame->setExtraX(Value()), std::invalid_argument);
  EXPECT_EQ(subframe(0).asDict().size(), 11u);
}

// A real pointer drag: the toolkit delivers the events to the view, which
// hands them to the main window.
TEST_F(Parameters, PointerDragOnTheView) {
  open(1);
  // Raising the display window lets the simulated pointer land on the canvas. Four steps of (5,2)
  // should move the subframe by (20,8).
  frame->glcanvas->GetParent()->Raise();
  pump(50);
  const wxPoint start = frame->glcanvas->ClientToScreen(wxPoint(100, 100));
  wxUIActionSimulator sim;
  sim.MouseMove(start);
  pump();
  sim.MouseDown();
  pump();
  for (int step = 1; step <= 4; ++step) {
    sim.MouseMove(start + wxPoint(5 * step, 2 * step));
    pump();
  }
  sim.MouseUp();
  pump(50);
  EXPECT_EQ(field(0, "x").asInt(), 20);
  EXPECT_EQ(field(0, "y").asInt(), 8);
}

// A real click on a row of the subframe list selects it and shows its values.
TEST_F(Parameters, ClickingASubframeRowShowsItsValues) {
  open(3);
  field(2, "red") = Value(17);
  // pump lets the list lay out its rows before GetItemRect reads row 3, which is subframe index 2,
  // whose Red value (row 4) should show 17.
  pump(50);
  wxRect rect;
  ASSERT_TRUE(frame->lsubframes->GetItemRect(3, rect));
  click(frame->lsubframes, rect.GetPosition() + wxPoint(5, rect.height / 2));
  EXPECT_EQ(frame->currentParams, 3);
  EXPECT_EQ(rowTexts(frame->lparams, 0).at(4), "17");
}

}  // namespace
