// The editor as a user meets it at its default size: every toolbar control
// in reach and working, the display window always able to come back, file
// names that are not UTF-8 opened and saved as they are, and files from
// anywhere opened or refused without harm.
#include <sys/stat.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <set>

#include "editor/dialogs.h"
#include "format/sprite_file.h"
#include "session/command_ids.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"
#include "tests/support/temp_dir.h"

using namespace qorl::test;

namespace {

std::shared_ptr<qorl::Sprite> framesPerAnimation(const std::vector<int>& frames) {
  return DocumentBuilder().rgbaImage(2, 2, solidRgba(2, 2, {255, 255, 255, 255})).animations(frames).shared();
}

}  // namespace

// Checked from the toolbar's own geometry: each control lies wholly inside
// the toolbar's client area, at the default size and after the window is
// widened and narrowed again; the slider takes what is left, up to its
// full 200 pixels.
TEST_F(MainFrameTest, ToolbarControlsFitTheWindow) {
  ASSERT_EQ(frame->GetSize(), wxSize(400, 400));
  // Layout follows a resize a few event-loop passes later.
  auto settled = [&](int sliderWidth) {
    pumpUntil([&] {
      const wxRect r = frame->frameslider->GetRect();
      return r.x + r.width <= frame->toolbar->GetClientSize().x &&
             (sliderWidth == 0 || r.width == sliderWidth);
    });
  };
  auto expectInside = [&](int minSliderWidth) {
    const int inside = frame->toolbar->GetClientSize().x;
    for (wxWindow* control :
         {static_cast<wxWindow*>(frame->animspin), static_cast<wxWindow*>(frame->frameslider)}) {
      const wxRect r = control->GetRect();
      EXPECT_GE(r.x, 0) << control->GetName();
      EXPECT_LE(r.x + r.width, inside) << control->GetName();
      EXPECT_TRUE(control->IsShownOnScreen()) << control->GetName();
    }
    EXPECT_LT(frame->animspin->GetRect().GetRight(), frame->frameslider->GetRect().x);
    EXPECT_GE(frame->frameslider->GetSize().x, minSliderWidth)
        << "wide enough to pick a frame with the pointer";
  };
  for (int width : {400, 800, 400}) {
    SCOPED_TRACE("window width " + std::to_string(width));
    frame->SetSize(wxSize(width, 400));
    settled(width == 800 ? 200 : 0);
    // Four play tools leave the slider about 78 pixels at the default width.
    expectInside(72);
    if (width == 800) {
      EXPECT_EQ(frame->frameslider->GetSize().x, 200);
    }
  }
  // 120 animations: the toolkit widens the spin control for three digits,
  // and the slider gives way.
  frame->setDocument(framesPerAnimation(std::vector<int>(120, 2)));
  pump(50);
  settled(0);
  SCOPED_TRACE("three-digit animation numbers");
  expectInside(48);
}

// With real pointer clicks at the default size: the spin control's up
// arrow picks the next animation, the slider's far end the last frame.
TEST_F(MainFrameTest, ToolbarControlsAnswerThePointerAtTheDefaultSize) {
  frame->setDocument(framesPerAnimation({6, 6, 6}));
  frame->Raise();
  pump(200);
  ASSERT_EQ(frame->animspin->GetValue(), 1);
  const wxSize spin = frame->animspin->GetClientSize();
  click(frame->animspin, wxPoint(spin.x - 4, spin.y / 2));
  EXPECT_TRUE(pumpUntil([&] { return frame->animspin->GetValue() == 2; })) << frame->animspin->GetValue();

  const wxSize slider = frame->frameslider->GetClientSize();
  // Near the end of the trough (the value is drawn above it).
  click(frame->frameslider, wxPoint(slider.x - 16, slider.y * 2 / 3));
  EXPECT_TRUE(pumpUntil([&] { return frame->frameslider->GetValue() == 6; }))
      << frame->frameslider->GetValue();
}

// A one-value range is shown as such: the slider is disabled and carries no
// range labels (GTK would widen 1..1 to 1..2 and label the end "2").
TEST_F(MainFrameTest, OneValueSliderShowsNoRangeLabel) {
  frame->setDocument(framesPerAnimation({1}));
  EXPECT_EQ(frame->frameslider->GetValue(), 1);
  EXPECT_FALSE(frame->frameslider->IsEnabled());
  EXPECT_FALSE(frame->frameslider->HasFlag(wxSL_MIN_MAX_LABELS));
  EXPECT_TRUE(frame->frameslider->HasFlag(wxSL_VALUE_LABEL));
}

// Closing the display window only hides it. Setting up a document shows
// it again, and Ctrl+D (a key of the main window's own, in no menu) brings
// it back at any time, also when it was minimised.
TEST_F(MainFrameTest, DisplayWindowComesBack) {
  wxFrame* display = dynamic_cast<wxFrame*>(frame->glcanvas->GetParent());
  ASSERT_NE(display, nullptr);
  EXPECT_FALSE(display->Close());
  pump(50);
  ASSERT_FALSE(display->IsShown());
  frame->setDocument(framesPerAnimation({2}));
  pump(50);
  EXPECT_TRUE(display->IsShown()) << "shown again when a document is set up";

  const int menusBefore = static_cast<int>(frame->menubar->GetMenuCount());
  const int fileItemsBefore = static_cast<int>(frame->menubar->GetMenu(0)->GetMenuItemCount());
  for (const bool minimise : {false, true}) {
    SCOPED_TRACE(minimise ? "minimised" : "closed");
    if (minimise) {
      display->Iconize(true);
    } else {
      display->Close();
    }
    pump(50);
    frame->Raise();
    frame->SetFocus();
    pump(100);
    wxUIActionSimulator sim;
    sim.MouseMove(frame->GetScreenPosition() + wxPoint(200, 200));
    pump(50);
    sim.Char('d', wxMOD_CONTROL);
    EXPECT_TRUE(pumpUntil([&] { return display->IsShown() && !display->IsIconized(); }));
  }
  EXPECT_EQ(static_cast<int>(frame->menubar->GetMenuCount()), menusBefore);
  EXPECT_EQ(static_cast<int>(frame->menubar->GetMenu(0)->GetMenuItemCount()), fileItemsBefore);
}

// File names that are not UTF-8 (Latin-1 "caf\xe9", a lone 0xFF byte) are
// opened and saved from the editor under exactly their bytes. The window's
// own Open and Save run, answered from the dialog answer queue as a script
// answers them.
TEST(FileNames, NamesThatAreNotUtf8KeepTheirBytes) {
  TempDir dir;
  const std::string opened = dir.path("caf\xe9-\xff.sprite");
  const std::string saved = dir.path("copie-\xe9\xfe.sprite");
  const auto document = framesPerAnimation({3, 1});
  qorl::writeSpriteFile(*document, opened);

  auto* frame = new qorlMainFrame(nullptr);
  frame->Show();
  ASSERT_TRUE(pumpUntil([&] { return frame->glcanvas->MakeCurrent(); }));
  {
    pybind11::gil_scoped_acquire gil;
    qorl::editor::queueDialogAnswer(pybind11::bytes(opened));
    qorl::editor::queueDialogAnswer(pybind11::bytes(saved));
  }
  command(frame, qorl::ID_OPEN);
  ASSERT_NE(frame->sprite, nullptr) << "not opened";
  EXPECT_EQ(frame->sprite->animations().size(), 2u);
  command(frame, qorl::ID_SAVE);
  frame->Destroy();
  pump(20);

  // Written anew by the editor (with the textures the set-up added).
  EXPECT_EQ(qorl::readSpriteFile(saved).animations().size(), 2u);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.str()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"caf\xe9-\xff.sprite", "copie-\xe9\xfe.sprite"}));
}

// Open with files from anywhere: an image entry of 2147483647 x 0 pixels
// opens (it shows nothing); a named pipe and a link to /dev/zero are refused
// at once, saying why, and the document on screen stays.
TEST_F(MainFrameTest, OpenTakesHostileFilesWithoutHarm) {
  TempDir dir;
  const auto noPixels = DocumentBuilder().rgbaImage(2147483647, 0, "").animations({1}).shared();
  qorl::writeSpriteFile(*noPixels, dir.path("no-pixels.sprite"));
  frame->openAnswers.push_back(dir.path("no-pixels.sprite"));
  command(frame, qorl::ID_OPEN);
  ASSERT_NE(frame->sprite, nullptr);
  EXPECT_EQ(frame->sprite->attr("texsize").asList().size(), 1u);
  frame->updateDisplay();
  pump(100);

  const auto shown = frame->sprite;
  ASSERT_EQ(::mkfifo(dir.path("pipe.sprite").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path("zero.sprite"));
  for (const char* name : {"pipe.sprite", "zero.sprite"}) {
    SCOPED_TRACE(name);
    frame->openAnswers.push_back(dir.path(name));
    testing::internal::CaptureStderr();
    command(frame, qorl::ID_OPEN);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    EXPECT_EQ(frame->sprite, shown);
  }
}
