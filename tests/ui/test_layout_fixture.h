// Shared by the main-window GUI tests: a toolkit and interpreter set up once
// per test program, a main window whose file dialogs the test answers, and
// small documents built in code.
#pragma once

#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/slider.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sprite/sprite.h"
#include "ui/mainframe.h"

namespace qorl::uitest {

// Serves pending events for about `ms` milliseconds (at least one pass).
inline void pump(int ms = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
    wxMilliSleep(5);
  } while (std::chrono::steady_clock::now() < end);
}

// A main window whose Open and Save dialogs are answered by the test: each
// call takes the next queued answer (an empty string means Cancel).
class TestFrame : public qorlMainFrame {
 public:
  TestFrame() : qorlMainFrame(nullptr) {}
  std::deque<std::string> openAnswers, saveAnswers;
  int openAsked = 0, saveAsked = 0;

  bool askOpenPath(std::string& path) override { return answer(openAnswers, ++openAsked, path); }
  bool askSavePath(std::string& path) override { return answer(saveAnswers, ++saveAsked, path); }

 private:
  static bool answer(std::deque<std::string>& answers, int, std::string& path) {
    if (answers.empty()) return false;
    path = answers.front();
    answers.pop_front();
    return !path.empty();
  }
};

// Creates and shows a main window and waits until its view can draw.
inline TestFrame* showFrame() {
  auto* frame = new TestFrame();
  frame->Show();
  for (int i = 0; i < 400 && !frame->glcanvas->MakeCurrent(); ++i) pump(5);
  pump(50);
  return frame;
}

inline void closeFrame(TestFrame* frame) {
  frame->Destroy();
  pump(20);
}

// A test with a fresh main window around it.
class MainFrameTest : public testing::Test {
 protected:
  void SetUp() override { frame = showFrame(); }
  void TearDown() override { closeFrame(frame); }
  TestFrame* frame = nullptr;
};

// A document with one 2x2 RGBA image and, for each entry of
// `framesPerAnim`, an animation of that many frames, each frame holding
// `subframes` default subframes. Frame f of animation a has extraX = 100 a + f
// so that tests can tell frames apart.
inline std::shared_ptr<Sprite> makeDocument(const std::vector<int>& framesPerAnim, int subframes = 1) {
  auto s = std::make_shared<Sprite>();
  s->setAttr("images", Value::list());
  s->setAttr("nImages", Value(0));
  s->setAttr("rgbaImages",
             Value::list({Value::tuple({Value(2), Value(2), Value::bytes(std::string(16, '\xff'))})}));
  s->setAttr("ntextures", Value(1));
  List anims;
  for (size_t a = 0; a < framesPerAnim.size(); ++a) {
    List frames;
    for (int f = 0; f < framesPerAnim[a]; ++f) {
      Value frame = Sprite::_getEmptyFrame();
      recordField(frame, "extraX") = Value(static_cast<int64_t>(100 * a + f));
      List subs;
      for (int i = 0; i < subframes; ++i) subs.push_back(Sprite::_getEmptySubframe());
      recordField(frame, "subframes") = Value::list(subs);
      frames.push_back(frame);
    }
    anims.push_back(Value::list(frames));
  }
  s->setAttr("animations", Value::list(anims));
  return s;
}

// GTK widens a one-value slider range by one; the window then disables the
// slider so that only the one value can be chosen.
inline void expectSingleValueRange(wxSlider* slider) {
  EXPECT_TRUE(slider->GetMax() == slider->GetMin() || !slider->IsEnabled())
      << slider->GetMin() << ".." << slider->GetMax();
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory under the system's temporary directory.
inline std::string makeTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qorl-ui-XXXXXX").string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  return std::string(name.data());
}

// The test program's entry: toolkit and interpreter up, tests, toolkit down.
inline int runGuiTests(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  pybind11::scoped_interpreter python;
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  wxInitAllImageHandlers();
  // A running loop, as in the editor, so that timers and CallAfter work.
  int status = 0;
  {
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    status = RUN_ALL_TESTS();
  }
  wxEntryCleanup();
  return status;
}

}  // namespace qorl::uitest
