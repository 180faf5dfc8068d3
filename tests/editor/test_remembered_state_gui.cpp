// What the window remembers in the settings file: File > Open Recent (newest
// first, at most nine, a gone document taken off when chosen) and the
// windows' places, written on close and used by the next window.
#include <pybind11/pybind11.h>
#include <wx/display.h>
#include <wx/menu.h>

#include <filesystem>

#include "editor/dialogs.h"
#include "editor/imagelist.h"
#include "format/sprite_file.h"
#include "session/command_ids.h"
#include "session/settings.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"
#include "tests/support/temp_dir.h"

using namespace qorl::test;
namespace py = pybind11;

namespace {

// Converts through UTF-8, so menu labels can be compared with std::string paths in the
// expectations.
std::string str(const wxString& s) { return std::string(s.utf8_str()); }

// Reads every item of the Open Recent submenu in menu order. GetItemLabel keeps the mnemonic
// markup, so each label comes back with its "&n " prefix and any doubled ampersands.
std::vector<std::string> recentMenuLabels(qorlMainFrame* frame) {
  std::vector<std::string> labels;
  for (size_t i = 0; i < frame->recentMenu->GetMenuItemCount(); ++i)
    labels.push_back(str(frame->recentMenu->FindItemByPosition(i)->GetItemLabel()));
  return labels;
}

class Remembered : public MainFrameTest {
 protected:
  // Writes a real sprite document into the test's temporary directory and returns its full path,
  // so loadFile and the recent list deal with a file that exists on disk.
  std::string document(const std::string& name) {
    const std::string path = dir.path(name);
    qorl::writeSpriteFile(DocumentBuilder().animations({2}).build(), path);
    return path;
  }
  // What the settings file holds once the window has written it (after the
  // events of the moment).
  static qorl::EditorSettings stored() {
    // Lets pending events run first, so that any settings write the window has scheduled has
    // happened before the file is read.
    pump();
    std::string problem;
    qorl::EditorSettings settings = qorl::EditorSettings::load(qorl::EditorSettings::defaultPath(), &problem);
    // load reports a parse problem through the out parameter; an empty string means the file was
    // read without one.
    EXPECT_EQ(problem, "");
    return settings;
  }
  TempDir dir;
};

}  // namespace

TEST_F(Remembered, OpenRecentListsDocumentsNewestFirstAndKeepsThem) {
  wxMenuItem* submenu = frame->menubar->FindItem(qorl::ID_OPEN_RECENT);
  ASSERT_NE(submenu, nullptr);
  EXPECT_EQ(submenu->GetSubMenu(), frame->recentMenu);
  // The submenu stays disabled while the recent list is empty.
  EXPECT_FALSE(submenu->IsEnabled());  // nothing opened yet

  // The ampersand in the first name checks label escaping: in a menu label a single "&" would mark
  // a mnemonic instead of showing the character.
  const std::string a = document("a&b.sprite"), b = document("b.sprite");
  frame->loadFile(a);
  frame->loadFile(b);
  // Opening a listed document moves it to the front instead of adding it again: opening a, b, a
  // gives {a, b}.
  frame->loadFile(a);  // again: first once more, not twice
  EXPECT_EQ(frame->recentFiles(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(stored().recentFiles(), frame->recentFiles());
  EXPECT_TRUE(submenu->IsEnabled());
  // Entries are numbered from 1 with a "&n " mnemonic prefix, and the first path appears with its
  // ampersand doubled.
  EXPECT_EQ(recentMenuLabels(frame), (std::vector<std::string>{"&1 " + dir.path("a&&b.sprite"), "&2 " + b}));

  // The newest opened again (after Close) changes nothing: the settings
  // file is not written again.
  std::filesystem::remove(qorl::EditorSettings::defaultPath());
  command(frame, qorl::ID_CLOSE);
  frame->loadFile(a);
  pump();
  // The settings file was removed just before, so it stays absent only if nothing was written: a
  // was already first, so reopening it changed nothing.
  EXPECT_FALSE(std::filesystem::exists(qorl::EditorSettings::defaultPath()));
  EXPECT_EQ(frame->recentFiles(), (std::vector<std::string>{a, b}));

  // Save As puts the new name first.
  frame->saveAnswers = {dir.path("c.sprite")};
  // saveAnswers supplies the path the Save As dialog returns.
  command(frame, qorl::ID_SAVE_AS);
  EXPECT_EQ(frame->recentFiles().front(), dir.path("c.sprite"));

  // Choosing an entry opens it as Open does, asking about unsaved changes.
  frame->setExtraX(qorl::Value(int64_t{5}));
  frame->recordChanges("edit");
  frame->saveChangesAnswers = {qorl::SaveChanges::Cancel};
  // After Save As the list is c, a, b, so ID_RECENT_FIRST + 2 names the third entry.
  command(frame, qorl::ID_RECENT_FIRST + 2);  // b
  EXPECT_EQ(frame->documentPath, dir.path("c.sprite"));
  EXPECT_EQ(frame->saveChangesAsked.size(), 1u);
  command(frame, qorl::ID_RECENT_FIRST + 2);  // discarded this time
  EXPECT_EQ(frame->documentPath, b);
  EXPECT_EQ(frame->recentFiles().front(), b);
}

TEST_F(Remembered, AGoneDocumentIsTakenOffWithAMessage) {
  const std::string a = document("a.sprite"), b = document("b.sprite");
  frame->loadFile(a);
  frame->loadFile(b);
  // The list is now b, a, so entry 1 names a file that no longer exists.
  std::filesystem::remove(a);
  {
    // Queuing a Python object needs the GIL. The scope releases it again before the command shows
    // its dialog.
    py::gil_scoped_acquire gil;
    qorl::editor::queueDialogAnswer(py::str("ok"));  // the message
  }
  command(frame, qorl::ID_RECENT_FIRST + 1);
  // The queued answer being used up is how the test knows the message box appeared.
  EXPECT_EQ(qorl::editor::dialogAnswersLeft(), 0u) << "no message was shown";
  EXPECT_EQ(frame->documentPath, b);  // nothing else opened
  EXPECT_EQ(frame->recentFiles(), (std::vector<std::string>{b}));
  EXPECT_EQ(stored().recentFiles(), frame->recentFiles());
  EXPECT_EQ(frame->recentMenu->GetMenuItemCount(), 1u);
}

TEST_F(Remembered, RelativePathsAreRememberedAbsolute) {
  document("rel.sprite");
  const auto before = std::filesystem::current_path();
  // The working directory is changed only around the load and restored right after, so the rest of
  // the process sees the original directory.
  std::filesystem::current_path(dir.str());
  frame->loadFile("rel.sprite");
  std::filesystem::current_path(before);
  EXPECT_EQ(frame->recentFiles(), (std::vector<std::string>{dir.path("rel.sprite")}));
}

// The places (and view options) written when the main window closes are
// those the next main window takes, kept on screen.
TEST(RememberedPlaces, WindowsComeBackWhereTheyWere) {
  TempDir dir;
  const std::string path = dir.path("doc.sprite");
  qorl::writeSpriteFile(DocumentBuilder().animations({2}).build(), path);

  // Top-level wx windows delete themselves after Close or Destroy, so these frames are never
  // deleted here.
  auto* first = new TestFrame();
  first->Show();
  first->loadFile(path);
  pump(50);
  // The display window is whichever frame holds the GL canvas. It is cast to wxFrame so its
  // rectangle can be set.
  auto* display = dynamic_cast<wxFrame*>(first->glcanvas->GetParent());
  first->SetSize(120, 90, 460, 380);
  display->SetSize(640, 100, 300, 260);
  first->dialog->SetSize(130, 520, 700, 180);
  first->session.setPlaybackSpeed(2.0);
  first->setSmoothScaling(false);
  qorl::ViewBackground colour;
  colour.kind = qorl::ViewBackground::Kind::Colour;
  colour.colour = {10, 20, 30};
  first->setViewBackground(colour);
  first->setOnionSkin(true, 2, 3);
  // The window manager may apply new geometry later, so the test waits until the rectangles are
  // reported before closing.
  ASSERT_TRUE(pumpUntil([&] { return first->GetRect() == wxRect(120, 90, 460, 380); }));
  ASSERT_TRUE(pumpUntil([&] { return first->dialog->GetRect() == wxRect(130, 520, 700, 180); }));
  // Closing the main window is what writes the places and view options that are read back below.
  first->Close(true);
  pump(50);

  const qorl::EditorSettings settings = qorl::EditorSettings::load(qorl::EditorSettings::defaultPath());
  EXPECT_EQ(settings.windowPlace("main"), (qorl::WindowPlace{120, 90, 460, 380}));
  EXPECT_EQ(settings.windowPlace("display"), (qorl::WindowPlace{640, 100, 300, 260}));
  EXPECT_EQ(settings.windowPlace("imageList"), (qorl::WindowPlace{130, 520, 700, 180}));

  auto* second = new TestFrame();
  second->Show();
  pump(50);
  EXPECT_EQ(second->GetRect(), wxRect(120, 90, 460, 380));
  EXPECT_EQ(second->glcanvas->GetParent()->GetRect(), wxRect(640, 100, 300, 260));
  EXPECT_EQ(second->session.playbackSpeed(), 2.0);
  EXPECT_TRUE(second->menubar->IsChecked(qorl::ID_PLAYBACK_SPEED_FIRST + 3)) << "2x in View > Playback speed";
  EXPECT_FALSE(second->viewOptions.smoothScaling);
  EXPECT_TRUE(second->viewOptions.background == colour);
  EXPECT_TRUE(second->viewOptions.onionSkin);
  EXPECT_EQ(second->viewOptions.framesBefore, 2);
  EXPECT_EQ(second->viewOptions.framesAfter, 3);
  // The image list dialog exists only once a document is loaded, hence the null check inside the
  // wait. It takes its remembered place when it appears.
  second->loadFile(path);
  ASSERT_TRUE(
      pumpUntil([&] { return second->dialog && second->dialog->GetPosition() == wxPoint(130, 520); }));
  EXPECT_EQ(second->dialog->GetSize(), wxSize(700, 180));
  // The recent list reaches the second window through the settings file the first one wrote.
  EXPECT_EQ(second->recentFiles(), (std::vector<std::string>{path}));
  second->Destroy();
  pump(20);
}

TEST(RememberedPlaces, APlaceOffTheScreenComesBackOnIt) {
  qorl::EditorSettings settings;
  // A saved place far outside the screen: the new frame must land inside display 0's client area
  // while keeping the saved 360 x 240 size.
  settings.setWindowPlace("main", {5000, 4000, 360, 240});
  settings.save(qorl::EditorSettings::defaultPath());
  auto* frame = new TestFrame();
  frame->Show();
  pump(50);
  const wxRect screen = wxDisplay(0u).GetClientArea();
  EXPECT_TRUE(screen.Contains(frame->GetRect())) << frame->GetRect().x << "," << frame->GetRect().y;
  EXPECT_EQ(frame->GetSize(), wxSize(360, 240));
  frame->Destroy();
  pump(20);
}

// View options this version cannot use leave their defaults (and the others
// still apply).
TEST(RememberedPlaces, UnusableViewOptionsKeepTheirDefaults) {
  // Each malformed or unusable value is tried on its own, with a fresh settings file.
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"playbackSpeed", "3"},       {"playbackSpeed", "fast"},        {"smoothScaling", "yes"},
      {"background", "colour 1 2"}, {"background", "colour 1 2 300"}, {"background", "purple"},
      {"onionSkin", "1 4 1"},       {"onionSkin", "2 1 1"},           {"onionSkin", "1 1"},
  };
  const qorl::ViewOptions defaults;
  for (const auto& [name, value] : bad) {
    SCOPED_TRACE(std::string(name) + " " + value);
    qorl::EditorSettings settings;
    settings.setViewOption(name, value);
    // Next to each bad option one usable option is saved: smoothScaling "0" when the bad one is
    // background, otherwise background "checkerboard". The checks below confirm the usable one
    // still applies.
    settings.setViewOption(std::string(name) == "background" ? "smoothScaling" : "background",
                           std::string(name) == "background" ? "0" : "checkerboard");
    settings.save(qorl::EditorSettings::defaultPath());
    // The checks follow construction directly, without Show or pump, so the options must already
    // be read from the settings file by then.
    auto* frame = new TestFrame();
    // No case stores a usable speed, so the speed stays at 1.0 every time.
    EXPECT_EQ(frame->session.playbackSpeed(), 1.0);
    EXPECT_EQ(frame->viewOptions.onionSkin, defaults.onionSkin);
    EXPECT_EQ(frame->viewOptions.framesBefore, defaults.framesBefore);
    if (std::string(name) == "background") {
      EXPECT_TRUE(frame->viewOptions.background == defaults.background);
      EXPECT_FALSE(frame->viewOptions.smoothScaling) << "the good option was dropped too";
    } else {
      EXPECT_TRUE(frame->viewOptions.smoothScaling);
      EXPECT_EQ(frame->viewOptions.background.kind, qorl::ViewBackground::Kind::Checkerboard)
          << "the good option was dropped too";
    }
    // The frame is destroyed and events pumped before the next case saves settings again.
    frame->Destroy();
    pump(20);
  }
}
