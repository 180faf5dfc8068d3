// For GUI tests of the editor's windows (link with qorl_add_gui_test, which
// supplies main(): toolkit and interpreter up, a running event loop, and
// every toolkit assertion failing the current test).
//
//   (and everything of event_loop.h: pump, pumpUntil, click)
//   TestFrame                  the main window, its Open/Save dialogs
//                              answered from openAnswers/saveAnswers, the
//                              unsaved-changes question from
//                              saveChangesAnswers
//   MainFrameTest              fixture: a fresh shown TestFrame in `frame`
//   command(frame, id)         a menu/tool command as the toolkit sends it
//   rowTexts, selectedRows     what a list control shows
//   expectSingleValueRange     a slider limited to one value
#pragma once

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/wx.h>

#include <deque>
#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/mainframe.h"
#include "tests/support/event_loop.h"

namespace qorl::test {

// The main window with its file dialogs answered by the test: each call
// takes the next queued answer; an empty string or an empty queue means
// Cancel.
class TestFrame : public qorlMainFrame {
 public:
  TestFrame() : qorlMainFrame(nullptr) {}
  std::deque<std::string> openAnswers, saveAnswers;
  int openAsked = 0, saveAsked = 0;

  bool askOpenPath(std::string& path) override { return answer(openAnswers, ++openAsked, path); }
  bool askSavePath(std::string& path) override { return answer(saveAnswers, ++saveAsked, path); }

  // "Save changes to NAME?": each question takes the next answer; with none
  // queued the answer is Discard (what a test not about the question wants).
  std::deque<SaveChanges> saveChangesAnswers;
  std::vector<std::string> saveChangesAsked;  // the names asked about
  SaveChanges askSaveChanges(const std::string& name) override {
    saveChangesAsked.push_back(name);
    if (saveChangesAnswers.empty()) return SaveChanges::Discard;
    const SaveChanges answer = saveChangesAnswers.front();
    saveChangesAnswers.pop_front();
    return answer;
  }

 private:
  static bool answer(std::deque<std::string>& answers, int, std::string& path) {
    if (answers.empty()) return false;
    path = answers.front();
    answers.pop_front();
    return !path.empty();
  }
};

// A fresh main window, shown, whose view can draw; destroyed after the test.
class MainFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = new TestFrame();
    frame->Show();
    ASSERT_TRUE(pumpUntil([&] { return frame->glcanvas->MakeCurrent(); }))
        << "the view never got a GL context";
    pump(50);
  }
  void TearDown() override {
    frame->Destroy();
    pump(20);
  }
  TestFrame* frame = nullptr;
};

// Sends command `id` (menu item by default, or wxEVT_TOOL) to the window, as
// choosing it does, and returns once its handler has run.
inline void command(wxWindow* window, int id, wxEventType type = wxEVT_MENU) {
  wxCommandEvent event(type, id);
  event.SetEventObject(window);
  window->ProcessWindowEvent(event);
}

inline std::vector<std::string> rowTexts(wxListCtrl* list, int column = 0) {
  std::vector<std::string> texts;
  for (long i = 0; i < list->GetItemCount(); ++i) texts.emplace_back(list->GetItemText(i, column).utf8_str());
  return texts;
}

inline std::vector<long> selectedRows(wxListCtrl* list) {
  std::vector<long> rows;
  for (long i = -1; (i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
    rows.push_back(i);
  return rows;
}

// GTK widens a one-value slider range by one; the window then disables the
// slider so that only the one value can be chosen.
inline void expectSingleValueRange(wxSlider* slider) {
  EXPECT_TRUE(slider->GetMax() == slider->GetMin() || !slider->IsEnabled())
      << slider->GetMin() << ".." << slider->GetMax();
}

}  // namespace qorl::test
