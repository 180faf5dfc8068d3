// Frame durations, playback modes and speed, and the editor's keys on the
// real main window: driven from Python as a plugin would (the `qorl`
// window, the dialog answer queue), through menu and tool events, and with
// real key presses through the X server.
#include <pybind11/embed.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "model/frame_timing.h"
#include "session/command_ids.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"

using namespace qorl::test;
namespace py = pybind11;

namespace {

class TimingGui : public MainFrameTest {
 protected:
  void open(int frames) {
    DocumentBuilder doc;
    doc.rgbaImage(2, 2, solidRgba(2, 2, {255, 255, 255, 255})).animations({frames});
    ASSERT_TRUE(frame->setDocument(doc.shared()));
  }
  py::object window() { return py::module_::import("qorl").attr("main_window")(); }
  int shownFrame() const { return frame->frameslider->GetValue(); }
  std::pair<int64_t, int64_t> position() {
    const qorl::Value& sub = qorl::recordField(*frame->currentFrame(), "subframes").asList()[0];
    return {qorl::recordField(sub, "x").asInt(), qorl::recordField(sub, "y").asInt()};
  }
  template <class Fn>
  void expectValueError(Fn fn, const char* what) {
    try {
      fn();
      ADD_FAILURE() << "no ValueError: " << what;
    } catch (const py::error_already_set& e) {
      EXPECT_TRUE(e.matches(PyExc_ValueError)) << what << ": " << e.what();
    }
  }
};

// window.setDuration and frame["duration"], the "Duration (ms)" row, and
// Edit > Set frame durations... answered through the dialog answer queue.
TEST_F(TimingGui, DurationsFromPythonAndTheEditMenu) {
  open(3);
  py::object w = window();
  w.attr("setDuration")(40);
  py::object first = w.attr("sprite").attr("animations")[py::int_(0)][py::int_(0)];
  EXPECT_TRUE(py::isinstance<py::int_>(first["duration"]));
  EXPECT_EQ(first["duration"].cast<int>(), 40);
  frame->updateParams(0);
  EXPECT_EQ(rowTexts(frame->lparams), (std::vector<std::string>{"0", "99999", "40"}));
  EXPECT_EQ(rowTexts(frame->lparams, 1), (std::vector<std::string>{"Extra X", "Extra Y", "Duration (ms)"}));

  for (int wrong : {0, 65536, -40}) expectValueError([&] { w.attr("setDuration")(wrong); }, "setDuration");
  EXPECT_EQ(first["duration"].cast<int>(), 40);
  w.attr("setDuration")(100);
  EXPECT_FALSE(first.contains("duration"));
  w.attr("undo")();
  EXPECT_EQ(first["duration"].cast<int>(), 40);

  // A whole animation at once: one undo step; cancelled, nothing.
  qorl::editor::queueDialogAnswer(py::int_(250));
  command(frame, qorl::ID_SET_FRAME_DURATIONS);
  EXPECT_EQ(qorl::editor::dialogAnswersLeft(), 0u);
  const qorl::List& frames = frame->sprite->animations()[0].asList();
  for (const qorl::Value& f : frames) EXPECT_EQ(qorl::frameDuration(f), 250);
  qorl::editor::queueDialogAnswer(py::none());
  w.attr("setFrameDurations")();
  EXPECT_EQ(qorl::frameDuration(frames[2]), 250);
  w.attr("undo")();
  EXPECT_EQ(qorl::frameDuration(frames[0]), 40);
  EXPECT_EQ(qorl::frameDuration(frames[2]), 100);
}

// Tool 35 plays forward and backward; window.pingpong says so while it
// runs. The speed is a window property and a radio entry of the View menu.
TEST_F(TimingGui, PingPongToolAndPlaybackSpeed) {
  open(3);
  py::object w = window();
  EXPECT_FALSE(w.attr("pingpong").cast<bool>());
  w.attr("toolbarevent")(35);
  EXPECT_TRUE(w.attr("pingpong").cast<bool>());
  EXPECT_TRUE(frame->animating);
  EXPECT_TRUE(frame->timer.IsRunning());
  std::vector<int> seen{shownFrame()};
  for (int i = 0; i < 5; ++i) {
    w.attr("Notify")();
    seen.push_back(shownFrame());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 2, 1, 2}));
  w.attr("toolbarevent")(20);  // playing already: nothing changes
  EXPECT_TRUE(w.attr("pingpong").cast<bool>());
  w.attr("toolbarevent")(40);
  EXPECT_FALSE(w.attr("pingpong").cast<bool>());
  EXPECT_FALSE(frame->timer.IsRunning());
  EXPECT_EQ(shownFrame(), 2);
  w.attr("toolbarevent")(30);
  EXPECT_FALSE(w.attr("pingpong").cast<bool>());
  w.attr("toolbarevent")(40);

  using qorl::ID_PLAYBACK_SPEED_FIRST;
  EXPECT_EQ(w.attr("playbackSpeed").cast<double>(), 1.0);
  EXPECT_TRUE(frame->menubar->IsChecked(ID_PLAYBACK_SPEED_FIRST + 2));
  w.attr("playbackSpeed") = 0.5;
  EXPECT_TRUE(frame->menubar->IsChecked(ID_PLAYBACK_SPEED_FIRST + 1));
  for (double wrong : {3.0, 0.0, 8.0})
    expectValueError([&] { w.attr("playbackSpeed") = wrong; }, "playbackSpeed");
  EXPECT_EQ(w.attr("playbackSpeed").cast<double>(), 0.5);
  command(frame, ID_PLAYBACK_SPEED_FIRST + 4);
  EXPECT_EQ(w.attr("playbackSpeed").cast<double>(), 4.0);
  EXPECT_TRUE(frame->menubar->IsChecked(ID_PLAYBACK_SPEED_FIRST + 4));

  // The View menu ends with the speed submenu, its five entries in order.
  wxMenu* view = frame->menubar->GetMenu(frame->menubar->FindMenu("View"));
  ASSERT_NE(view, nullptr);
  const wxMenuItem* speeds = view->FindItemByPosition(view->GetMenuItemCount() - 1);
  EXPECT_EQ(speeds->GetItemLabelText(), "Playback speed");
  ASSERT_NE(speeds->GetSubMenu(), nullptr);
  std::vector<std::string> labels;
  for (const wxMenuItem* item : speeds->GetSubMenu()->GetMenuItems()) {
    EXPECT_TRUE(item->IsRadio());
    labels.emplace_back(item->GetItemLabelText().utf8_str());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0.25×", "0.5×", "1×", "2×", "4×"}));
}

// The real one-shot timer plays each frame for its own time: five frames
// of 30 ms in order, ended no earlier than their sum.
TEST_F(TimingGui, RealTimerPlaysTheDurations) {
  open(5);
  frame->session.runStep("timing", [&] { frame->session.setAllDurations(30); });
  const auto start = std::chrono::steady_clock::now();
  command(frame, qorl::ID_PLAY, wxEVT_TOOL);
  std::vector<int> seen{shownFrame()};
  ASSERT_TRUE(pumpUntil(
      [&] {
        if (shownFrame() != seen.back()) seen.push_back(shownFrame());
        return !frame->animating;
      },
      5000));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(145));
  EXPECT_EQ(seen.back(), 5);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// The keys through the X server, in the subframe list and the view: frame
// steps wrap, Home and End, Space starts and stops Loop play, arrows move
// the subframe (Shift: ten) as one undo step; none of it while a value is
// typed in the parameter list.
TEST_F(TimingGui, KeysInTheListsAndTheView) {
  open(4);
  wxListCtrl* list = frame->lsubframes;
  const struct {
    int key;
    int frame;
  } steps[] = {{'.', 2}, {',', 1}, {',', 4}, {'.', 1}, {WXK_END, 4}, {WXK_HOME, 1}};
  for (const auto& step : steps) {
    pressKeyOn(list, step.key);
    EXPECT_EQ(shownFrame(), step.frame) << "key " << step.key;
  }
  pressKeyOn(frame->glcanvas, '.');
  EXPECT_EQ(shownFrame(), 2);

  pressKeyOn(list, WXK_RIGHT);
  pressKeyOn(list, WXK_RIGHT);
  pressKeyOn(frame->glcanvas, WXK_DOWN);
  pressKeyOn(list, WXK_LEFT, wxMOD_SHIFT);
  EXPECT_EQ(position(), std::make_pair(int64_t{-8}, int64_t{1}));
  EXPECT_EQ(rowTexts(frame->lparams)[0], "-8");
  const size_t before = frame->history.undoSteps();
  ASSERT_TRUE(pumpUntil([&] { return !frame->session.keyStepOpen(); }, 3000)) << "the run never ended";
  EXPECT_EQ(frame->history.undoSteps(), before + 1);
  command(frame, wxID_UNDO);
  EXPECT_EQ(position(), std::make_pair(int64_t{0}, int64_t{0}));

  pressKeyOn(list, WXK_SPACE);
  EXPECT_TRUE(frame->animating);
  EXPECT_TRUE(frame->loop);
  pressKeyOn(frame->glcanvas, WXK_SPACE);
  EXPECT_FALSE(frame->animating);

  // Typing a value: the keys are the editor's.
  const int shown = shownFrame();
  frame->lparams->SetFocus();
  wxTextCtrl* editor = frame->lparams->EditLabel(0);
  ASSERT_NE(editor, nullptr);
  // (Focusing the editor selects its text, so each character replaces it.)
  for (int key : {int(','), int('.'), int(WXK_HOME), int(WXK_LEFT)}) {
    pressKeyOn(editor, key);
    if (key < 128) {
      EXPECT_EQ(editor->GetValue(), wxString(wxUniChar(key)));
    }
  }
  EXPECT_EQ(shownFrame(), shown);
  EXPECT_EQ(position(), std::make_pair(int64_t{0}, int64_t{0}));
  frame->lparams->EndEditLabel(true);
  pump(50);
}

}  // namespace
