// Open, Save, document set-up, playback and the navigation controls on the
// real main window, and what the window does when a command fails.
#include <pybind11/embed.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "editor/handler_guard.h"
#include "format/sprite_file.h"
#include "tests/support/document_builder.h"
#include "tests/support/files.h"
#include "tests/support/gui_test.h"
#include "tests/support/temp_dir.h"

using namespace qorl::test;
using qorl::Sprite;
using qorl::Value;
namespace fs = std::filesystem;

namespace {

// The documents here show one 2x2 white RGBA image.
DocumentBuilder withImage() {
  DocumentBuilder doc;
  doc.rgbaImage(2, 2, solidRgba(2, 2, {255, 255, 255, 255}));
  return doc;
}

class Documents : public MainFrameTest {
 protected:
  std::string writeDocument(const std::string& name, const Sprite& doc) {
    const std::string path = dir + "/" + name;
    qorl::writeSpriteFile(doc, path);
    return path;
  }

  void tool(int id) {
    wxCommandEvent event(wxEVT_TOOL, id);
    frame->ProcessWindowEvent(event);
  }
  void tick() {
    wxTimerEvent event(frame->timer);
    frame->ProcessWindowEvent(event);
  }
  void open(const std::string& path) {
    frame->openAnswers.push_back(path);
    tool(10);
  }
  void save(const std::string& path) {
    frame->saveAnswers.push_back(path);
    tool(15);
  }

  // What the controls and lists describe, for before/after comparisons.
  struct Shown {
    int spin, spinMin, spinMax, slider, sliderMin, sliderMax, currentParams;
    std::vector<std::string> subframeRows, paramRows;
    bool operator==(const Shown& o) const {
      return std::tie(spin, spinMin, spinMax, slider, sliderMin, sliderMax, currentParams, subframeRows,
                      paramRows) == std::tie(o.spin, o.spinMin, o.spinMax, o.slider, o.sliderMin, o.sliderMax,
                                             o.currentParams, o.subframeRows, o.paramRows);
    }
  };
  Shown shown() const {
    Shown s{frame->animspin->GetValue(),
            frame->animspin->GetMin(),
            frame->animspin->GetMax(),
            frame->frameslider->GetValue(),
            frame->frameslider->GetMin(),
            frame->frameslider->GetMax(),
            frame->currentParams,
            {},
            {}};
    for (long i = 0; i < frame->lsubframes->GetItemCount(); ++i)
      s.subframeRows.emplace_back(frame->lsubframes->GetItemText(i).utf8_str());
    for (long i = 0; i < frame->lparams->GetItemCount(); ++i)
      s.paramRows.emplace_back(frame->lparams->GetItemText(i, 0).utf8_string() + "|" +
                               frame->lparams->GetItemText(i, 1).utf8_string());
    return s;
  }

  TempDir tmp;
  const std::string dir = tmp.str();
};

}  // namespace

TEST_F(Documents, OpenSetsUpControlsAndLists) {
  // Three animations of 4, 2 and 1 frames, two subframes per frame.
  const std::string path = writeDocument("three.sprite", *withImage().animations({4, 2, 1}, 2).shared());
  open(path);
  ASSERT_NE(frame->sprite, nullptr);
  EXPECT_EQ(frame->sprite->animations().size(), 3u);
  EXPECT_EQ(frame->animspin->GetValue(), 1);
  EXPECT_EQ(frame->animspin->GetMin(), 1);
  EXPECT_EQ(frame->animspin->GetMax(), 3);
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  EXPECT_EQ(frame->frameslider->GetMin(), 1);
  EXPECT_EQ(frame->frameslider->GetMax(), 4);
  EXPECT_EQ(shown().subframeRows, (std::vector<std::string>{"Frame info", "Subframe 1", "Subframe 2"}));
  EXPECT_EQ(frame->currentParams, 1);
  EXPECT_EQ(frame->lparams->GetItemCount(), 11);
  EXPECT_FALSE(frame->animating);
}

TEST_F(Documents, DocumentWithoutAnimationsGetsOne) {
  const std::string path = writeDocument("empty.sprite", *withImage().animations({}).shared());
  open(path);
  ASSERT_NE(frame->sprite, nullptr);
  ASSERT_EQ(frame->sprite->animations().size(), 1u);
  EXPECT_EQ(frame->sprite->getNFrames(0), 1);
  EXPECT_EQ(frame->animspin->GetValue(), 1);
  EXPECT_EQ(frame->animspin->GetMin(), 1);
  EXPECT_EQ(frame->animspin->GetMax(), 1);
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  EXPECT_EQ(frame->frameslider->GetMin(), 1);
  expectSingleValueRange(frame->frameslider);
}

// A document handed over whole (as an importer does) and set up in place.
TEST_F(Documents, InitSpriteSetsUpADocumentHandedOver) {
  open(writeDocument("first.sprite", *withImage().animations({1}).shared()));
  frame->setDocument(withImage().animations({2, 6, 3}, 4).shared());
  frame->initSprite();
  EXPECT_EQ(frame->animspin->GetValue(), 1);
  EXPECT_EQ(frame->animspin->GetMax(), 3);
  EXPECT_EQ(frame->frameslider->GetMax(), 2);
  EXPECT_EQ(frame->lsubframes->GetItemCount(), 5);
  EXPECT_EQ(frame->sprite->attr("textures").asList().size(), 1u);
}

// A file the reader refuses leaves the document and everything shown as it
// was, and the error reaches standard error; the window goes on working.
TEST_F(Documents, DamagedFilesChangeNothing) {
  const std::string good = writeDocument("good.sprite", *withImage().animations({3, 2}, 2).shared());
  open(good);
  frame->session.setFrameNumber(2);
  auto before = frame->sprite;
  const Shown shownBefore = shown();

  const std::string bytes = readFile(good);
  struct Case {
    const char* name;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"truncated", bytes.substr(0, bytes.size() / 2)}, {"empty", ""},   {"garbage", "this is not a sprite"},
      {"null value", std::string("\x80\x02N.", 4)},     {"missing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".sprite";
    if (std::string(c.name) != "missing") writeFile(path, c.content);
    testing::internal::CaptureStderr();
    open(path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("toolbarevent"), std::string::npos) << err;
    EXPECT_EQ(frame->sprite, before);
    EXPECT_EQ(shown(), shownBefore);
  }
  // Still usable: a good file opens afterwards.
  open(writeDocument("other.sprite", *withImage().animations({5}).shared()));
  EXPECT_EQ(frame->frameslider->GetMax(), 5);
}

// A document that breaks the model's rules never becomes current, even when
// handed over directly (as an importer does).
TEST_F(Documents, InvalidDocumentNeverBecomesCurrent) {
  open(writeDocument("good.sprite", *withImage().animations({2}).shared()));
  auto before = frame->sprite;
  const Shown shownBefore = shown();
  auto bad = withImage().animations({3}).shared();
  qorl::recordField(bad->animations()[0].asList()[0], "subframes")
      .asList()[0]
      .asDict()
      .erase(Value::bytes("x"));
  EXPECT_THROW(frame->setDocument(bad), std::exception);
  EXPECT_EQ(frame->sprite, before);
  EXPECT_EQ(shown(), shownBefore);
}

// A saved document reads back as the same document; the texture names that
// set-up stored in it are the only thing a new session renumbers.
TEST_F(Documents, SaveAndOpenAgainGiveTheSameBytes) {
  const std::string first = writeDocument("first.sprite", *DocumentBuilder()
                                                               .paletteImage(2, 1, "\x01\x02")
                                                               .rgbaImage(2, 2, solidRgba(2, 2, {9, 8, 7, 6}))
                                                               .animations({2, 3}, 3)
                                                               .shared());
  open(first);
  const std::string second = dir + "/second.sprite";
  save(second);
  EXPECT_EQ(frame->saveAsked, 1);
  ASSERT_TRUE(fs::exists(second));
  const std::string again = dir + "/again.sprite";
  save(again);
  EXPECT_EQ(readFile(again), readFile(second));

  open(second);
  const std::string third = dir + "/third.sprite";
  save(third);
  auto withoutTextureNames = [](const std::string& path) {
    Sprite doc = qorl::readSpriteFile(path);
    doc.attributes().erase(Value::bytes("textures"));
    return qorl::writeSpriteBytes(doc);
  };
  EXPECT_EQ(withoutTextureNames(third), withoutTextureNames(second));
  Sprite original = qorl::readSpriteFile(first);
  Sprite reread = qorl::readSpriteFile(third);
  EXPECT_EQ(reread.attr("animations"), original.attr("animations"));
  EXPECT_EQ(reread.attr("rgbaImages"), original.attr("rgbaImages"));

  // Saving changes nothing in the window and doesn't stop playback.
  tool(30);
  save(dir + "/fourth.sprite");
  EXPECT_TRUE(frame->animating);
  EXPECT_TRUE(frame->timer.IsRunning());
}

TEST_F(Documents, SaveCancelledOrWithoutDocumentWritesNothing) {
  save(dir + "/nothing.sprite");  // no document: no dialog, no file
  EXPECT_EQ(frame->saveAsked, 0);
  frame->saveAnswers.clear();
  EXPECT_FALSE(fs::exists(dir + "/nothing.sprite"));

  open(writeDocument("doc.sprite", *withImage().animations({1}).shared()));
  save("");  // cancelled
  EXPECT_EQ(frame->saveAsked, 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A save that fails leaves the file that was there untouched, and the error
// is printed.
TEST_F(Documents, FailedSaveKeepsTheOldFile) {
  const std::string target = writeDocument("keep.sprite", *withImage().animations({1}).shared());
  const std::string oldBytes = readFile(target);
  open(target);
  // A document the writer refuses: a position that is no number.
  Value frameRecord = frame->sprite->animations()[0].asList()[0];
  qorl::recordField(frameRecord, "subframes")
      .asList()[0]
      .asDict()
      .set(Value::bytes("x"), Value::bytes("bad"));
  testing::internal::CaptureStderr();
  save(target);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("toolbarevent"), std::string::npos) << err;
  EXPECT_EQ(readFile(target), oldBytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(Documents, PlayRunsOnceThroughTheAnimation) {
  open(writeDocument("doc.sprite", *withImage().animations({3}).shared()));
  frame->session.setFrameNumber(3);
  tool(20);
  EXPECT_TRUE(frame->animating);
  EXPECT_FALSE(frame->loop);
  EXPECT_TRUE(frame->timer.IsRunning());
  // One shot per frame, set for the frame's end (100 ms without a duration).
  EXPECT_TRUE(frame->timer.IsOneShot());
  EXPECT_GE(frame->timer.GetInterval(), 1);
  EXPECT_LE(frame->timer.GetInterval(), 100);
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  tick();
  EXPECT_EQ(frame->frameslider->GetValue(), 2);
  tick();
  EXPECT_EQ(frame->frameslider->GetValue(), 3);
  EXPECT_TRUE(frame->animating);
  tick();  // past the last frame: playback ends on it
  EXPECT_EQ(frame->frameslider->GetValue(), 3);
  EXPECT_FALSE(frame->animating);
  EXPECT_FALSE(frame->timer.IsRunning());
  // Each tick rebuilt the lists for the frame shown.
  EXPECT_EQ(frame->currentParams, 1);
  EXPECT_EQ(frame->lsubframes->GetItemCount(), 2);
}

TEST_F(Documents, LoopPlayWrapsAroundUntilStopped) {
  open(writeDocument("doc.sprite", *withImage().animations({2}).shared()));
  tool(30);
  EXPECT_TRUE(frame->loop);
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    tick();
    seen.push_back(frame->frameslider->GetValue());
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 1, 2, 1, 2}));
  EXPECT_TRUE(frame->animating);
  tool(40);
  EXPECT_FALSE(frame->animating);
  EXPECT_FALSE(frame->timer.IsRunning());
  EXPECT_EQ(frame->frameslider->GetValue(), 2);  // stays on the frame reached
  EXPECT_TRUE(frame->loop);
}

TEST_F(Documents, OneFrameAnimation) {
  open(writeDocument("doc.sprite", *withImage().animations({1}).shared()));
  tool(20);
  tick();
  EXPECT_FALSE(frame->animating);
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  tool(30);
  tick();
  tick();
  EXPECT_TRUE(frame->animating);
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
}

TEST_F(Documents, PlayDuringPlaybackChangesNothing) {
  open(writeDocument("doc.sprite", *withImage().animations({4}).shared()));
  tool(20);
  tick();
  tool(30);  // Loop play while playing once
  EXPECT_FALSE(frame->loop);
  EXPECT_EQ(frame->frameslider->GetValue(), 2);
  tool(20);
  EXPECT_EQ(frame->frameslider->GetValue(), 2);
  EXPECT_TRUE(frame->animating);
}

// Another animation chosen during playback plays on from its frame 1; the
// slider moved during playback plays on from the chosen frame.
TEST_F(Documents, NavigationDuringPlayback) {
  open(writeDocument("doc.sprite", *withImage().animations({2, 5}).shared()));
  tool(30);
  tick();
  frame->session.setAnimationNumber(2);
  wxSpinEvent spin(wxEVT_SPINCTRL, wxID_SPIN);
  spin.SetEventObject(frame->animspin);
  spin.SetPosition(2);
  frame->ProcessWindowEvent(spin);
  EXPECT_EQ(frame->frameslider->GetMin(), 1);
  EXPECT_EQ(frame->frameslider->GetMax(), 5);
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  EXPECT_TRUE(frame->animating);
  tick();
  EXPECT_EQ(frame->frameslider->GetValue(), 2);

  frame->session.setFrameNumber(4);
  wxScrollEvent scroll(wxEVT_SCROLL_THUMBRELEASE, frame->frameslider->GetId(), 4);
  scroll.SetEventObject(frame->frameslider);
  frame->frameslider->GetEventHandler()->ProcessEvent(scroll);  // travels up to the main window
  tick();
  EXPECT_EQ(frame->frameslider->GetValue(), 5);
  tick();
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  EXPECT_TRUE(frame->animating);
}

// The current frame shown in the lists follows the controls.
TEST_F(Documents, ListsFollowTheControls) {
  open(writeDocument("doc.sprite", *withImage().animations({3, 2}, 1).shared()));
  auto selectFrameInfo = [&] {
    frame->updateParams(0);
    return std::string(frame->lparams->GetItemText(0, 0).utf8_str());
  };
  EXPECT_EQ(selectFrameInfo(), "0");  // extraX of animation 1 frame 1
  tool(20);
  tick();
  tick();
  EXPECT_EQ(selectFrameInfo(), "2");
  tool(40);
  frame->session.setAnimationNumber(2);
  wxSpinEvent spin(wxEVT_SPINCTRL, wxID_SPIN);
  frame->ProcessWindowEvent(spin);
  EXPECT_EQ(selectFrameInfo(), "100");
}

// Frames of different shapes one after the other: each shows its own rows
// and values, with only the row the session chooses selected, as if the
// lists were filled afresh.
TEST_F(Documents, ListsShowEachFrameAsItIs) {
  auto doc = withImage().animations({3}, 2).shared();
  qorl::Sprite& sprite = *doc;
  sprite.addSubframe(0, 1);
  qorl::Value& second = sprite.animations()[0].asList()[1];
  qorl::recordField(qorl::recordField(second, "subframes").asList()[0], "x") = qorl::Value(41);
  open(writeDocument("shapes.sprite", *doc));
  const auto selected = [&](wxListCtrl* list) {
    std::vector<long> rows;
    for (long row = 0; row < list->GetItemCount(); ++row)
      if (list->GetItemState(row, wxLIST_STATE_SELECTED)) rows.push_back(row);
    return rows;
  };
  const std::vector<std::string> two = {"Frame info", "Subframe 1", "Subframe 2"};
  const std::vector<std::string> three = {"Frame info", "Subframe 1", "Subframe 2", "Subframe 3"};
  for (const auto& [number, rows, x] : std::vector<std::tuple<int, std::vector<std::string>, std::string>>{
           {2, three, "41"}, {1, two, "0"}, {2, three, "41"}, {3, two, "0"}}) {
    SCOPED_TRACE(number);
    // Rows the user chose in the frame before.
    frame->lsubframes->SetItemState(frame->lsubframes->GetItemCount() - 1, wxLIST_STATE_SELECTED,
                                    wxLIST_STATE_SELECTED);
    frame->lparams->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    frame->session.setFrameNumber(number);
    frame->session.frameChosen();
    EXPECT_EQ(shown().subframeRows, rows);
    EXPECT_EQ(selected(frame->lsubframes), std::vector<long>{1});
    EXPECT_EQ(frame->lparams->GetItemCount(), 11);
    EXPECT_EQ(frame->lparams->GetItemText(0, 0).utf8_string(), x);
    EXPECT_EQ(frame->lparams->GetItemText(0, 1).utf8_string(), "Pos X");
    EXPECT_TRUE(selected(frame->lparams).empty());
  }
}

// Open stops playback even when its dialog is cancelled.
TEST_F(Documents, CancelledOpenStopsPlayback) {
  open(writeDocument("doc.sprite", *withImage().animations({4}).shared()));
  auto doc = frame->sprite;
  tool(30);
  tick();
  tick();
  open("");
  EXPECT_FALSE(frame->animating);
  EXPECT_FALSE(frame->timer.IsRunning());
  EXPECT_EQ(frame->frameslider->GetValue(), 3);
  EXPECT_EQ(frame->sprite, doc);
}

// The real timer is wired to Notify.
TEST_F(Documents, TimerTicksAdvancePlayback) {
  open(writeDocument("doc.sprite", *withImage().animations({50}).shared()));
  tool(20);
  pump(450);
  EXPECT_GE(frame->frameslider->GetValue(), 2);
  tool(40);
}

// A Python error escaping a handler is printed with its traceback; a C++
// error with its message; the caller goes on.
TEST(HandlerErrors, PrintedOnStandardErrorAndSwallowed) {
  namespace py = pybind11;
  testing::internal::CaptureStderr();
  const bool pythonOk = qorl::editor::runGuarded(
      "pythonHandler", [] { py::exec("def failing():\n    raise ValueError('plugin broke')\nfailing()\n"); });
  const bool cppOk = qorl::editor::runGuarded("cppHandler", [] { throw std::runtime_error("disk full"); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(pythonOk);
  EXPECT_FALSE(cppOk);
  EXPECT_NE(err.find("pythonHandler"), std::string::npos) << err;
  EXPECT_NE(err.find("Traceback (most recent call last)"), std::string::npos) << err;
  EXPECT_NE(err.find("in failing"), std::string::npos) << err;
  EXPECT_NE(err.find("ValueError: plugin broke"), std::string::npos) << err;
  EXPECT_NE(err.find("cppHandler: disk full"), std::string::npos) << err;
  EXPECT_FALSE(PyErr_Occurred());
}
