// The remembered state's decisions without windows: Open Recent's policy
// (absolute paths, when the file is written), the places windows get back,
// the view's options to and from the file, and the warnings.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/remembered_state.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace qorl {
namespace {

using test::TempDir;

// A settings file in a temporary folder, with the surroundings recorded:
// work to run soon waits in `soon` until runSoon() is called.
class Remembered : public ::testing::Test {
 protected:
  // Each call builds a fresh RememberedState that reads the file at path again, with every
  // callback recorded in the fixture's vectors. workArea is the answer to every screen lookup:
  // 1024×768 at the origin unless a test passes another.
  std::unique_ptr<RememberedState> make(WindowPlace workArea = {0, 0, 1024, 768}) {
    RememberedState::Surroundings around;
    // Scheduled work is only queued here. A write the state asks for happens when the test calls
    // runSoon(), so the file can be checked both before and after.
    around.runSoon = [this](std::function<void()> work) { soon.push_back(std::move(work)); };
    around.workAreaFor = [this, workArea](const WindowPlace& place) {
      askedWorkArea.push_back(place);
      return workArea;
    };
    around.recentFilesChanged = [this](const std::vector<std::string>& files) { menus.push_back(files); };
    around.warn = [this](const std::string& line) { warnings.push_back(line); };
    return std::make_unique<RememberedState>(path, std::move(around));
  }
  void runSoon() {
    // The queue is moved out before running, so work queued while it runs waits for the next call
    // instead of growing the vector being iterated.
    auto work = std::move(soon);
    soon.clear();
    for (auto& w : work) w();
  }
  // onDisk loads the file afresh, so checks see what was really written, not what the state holds
  // in memory.
  EditorSettings onDisk() const { return EditorSettings::load(path); }
  bool written() const { return std::filesystem::exists(path); }

  TempDir dir;
  // The settings file lies two folders deep in a new temp dir, so written() is false until the
  // state's first save creates them.
  std::string path = dir.path("config/qorl/settings");
  std::vector<std::function<void()>> soon;
  std::vector<WindowPlace> askedWorkArea;
  std::vector<std::vector<std::string>> menus;
  std::vector<std::string> warnings;
};

TEST_F(Remembered, DocumentsGoFirstAbsoluteAndAreWrittenOnceTheMomentPasses) {
  auto state = make();
  const std::string a = dir.path("a.sprite"), b = dir.path("b.sprite");
  // Each remembered document goes to the front: a then b gives {b, a}, and the menu saw {a}, then
  // {b, a}.
  state->rememberDocument(a);
  state->rememberDocument(b);
  EXPECT_EQ(state->recentFiles(), (std::vector<std::string>{b, a}));
  EXPECT_EQ(menus, (std::vector<std::vector<std::string>>{{a}, {b, a}}));
  EXPECT_FALSE(written()) << "written before the events of the moment were handled";
  EXPECT_EQ(soon.size(), 1u) << "two changes in a moment make one write";
  runSoon();
  EXPECT_EQ(onDisk().recentFiles(), state->recentFiles());

  // The same document again, or the head of the list after no document,
  // changes nothing: no write, no menu.
  std::filesystem::remove(path);
  // The file was removed, so any write would recreate it. The soon queue staying empty proves none
  // was scheduled.
  state->rememberDocument(b);
  state->rememberDocument("");
  state->rememberDocument(b);
  EXPECT_TRUE(soon.empty());
  EXPECT_EQ(menus.size(), 2u);

  // A relative path is remembered absolute, without dots.
  const auto before = std::filesystem::current_path();
  // The working directory changes only around this call, so the relative path resolves against the
  // temp dir and other tests keep theirs.
  std::filesystem::current_path(dir.str());
  state->rememberDocument("./sub/../rel.sprite");
  std::filesystem::current_path(before);
  EXPECT_EQ(state->recentFiles().front(), dir.path("rel.sprite"));
  runSoon();
  EXPECT_EQ(onDisk().recentFiles().front(), dir.path("rel.sprite"));
}

TEST_F(Remembered, ChoosingAnEntryOpensItOrTakesAGoneOneOff) {
  const std::string kept = dir.path("kept.sprite"), gone = dir.path("gone.sprite");
  test::writeFile(kept, "");
  auto state = make();
  state->rememberDocument(gone);
  state->rememberDocument(kept);
  runSoon();
  menus.clear();

  // Index 2 is past the two-entry list. Entry 0 exists on disk, so it opens with no menu change.
  // Entry 1 was never created, so it is reported Gone and dropped, and the list is saved at once
  // rather than queued.
  EXPECT_EQ(state->chooseRecent(2).kind, RecentChoice::Kind::None);
  const RecentChoice open = state->chooseRecent(0);
  EXPECT_EQ(open.kind, RecentChoice::Kind::Open);
  EXPECT_EQ(open.path, kept);
  EXPECT_TRUE(menus.empty());

  const RecentChoice taken = state->chooseRecent(1);
  EXPECT_EQ(taken.kind, RecentChoice::Kind::Gone);
  EXPECT_EQ(taken.path, gone);
  EXPECT_EQ(state->recentFiles(), (std::vector<std::string>{kept}));
  EXPECT_EQ(menus, (std::vector<std::vector<std::string>>{{kept}}));
  EXPECT_EQ(onDisk().recentFiles(), state->recentFiles()) << "written at once";
  EXPECT_TRUE(soon.empty());
}

// Places come back inside the work area of their screen; the place kept this
// run wins over the file's, and one of no area counts as none.
TEST_F(Remembered, WindowsGetTheirPlacesBackOnTheirScreen) {
  EditorSettings file;
  // The main window at (5000, 4000) is outside the 1024×768 area, so it comes back at the far
  // corner: 1024 - 360 = 664 and 768 - 240 = 528. The image list already fits and is left as
  // stored.
  file.setWindowPlace("main", {5000, 4000, 360, 240});
  file.setWindowPlace("imageList", {10, 500, 700, 180});
  file.save(path);
  auto state = make({0, 0, 1024, 768});
  EXPECT_EQ(state->placeOf(RememberedWindow::Main), (WindowPlace{664, 528, 360, 240}));
  EXPECT_EQ(askedWorkArea.at(0), (WindowPlace{5000, 4000, 360, 240})) << "the screen of the place itself";
  EXPECT_FALSE(state->placeOf(RememberedWindow::Display));
  EXPECT_EQ(state->placeOf(RememberedWindow::ImageList), (WindowPlace{10, 500, 700, 180}));

  state->keepPlace(RememberedWindow::Display, {600, 50, 300, 260});
  EXPECT_EQ(state->placeOf(RememberedWindow::Display), (WindowPlace{600, 50, 300, 260}));
  // A kept place of width zero makes placeOf report none. store then writes the place the window
  // had before, from the file.
  state->keepPlace(RememberedWindow::ImageList, {10, 500, 0, 180});
  EXPECT_FALSE(state->placeOf(RememberedWindow::ImageList));
  EXPECT_FALSE(onDisk().windowPlace("display")) << "places are written on store";

  state->store();
  const EditorSettings back = onDisk();
  EXPECT_EQ(back.windowPlace("display"), (WindowPlace{600, 50, 300, 260}));
  // The pulled-in main place is only reported, not kept, so store writes the file's off-screen
  // place unchanged.
  EXPECT_EQ(back.windowPlace("main"), (WindowPlace{5000, 4000, 360, 240})) << "not moved unless kept";
  EXPECT_EQ(back.windowPlace("imageList"), (WindowPlace{10, 500, 700, 180})) << "no area: the last kept";
}

TEST_F(Remembered, ViewOptionsComeBackAsTheyWereStored) {
  ViewOptions options;
  options.onionSkin = true;
  options.framesBefore = 2;
  options.framesAfter = 3;
  options.smoothScaling = false;
  options.background.kind = ViewBackground::Kind::Colour;
  options.background.colour = {10, 20, 30};
  // This state only keeps the view and is dropped without store, so the next fresh state finds no
  // background. The scoped state that calls store is what makes the third state read every option
  // back.
  make()->keepView(options, 0.25);
  EXPECT_FALSE(make()->restoredView().background) << "kept, not written";
  {
    auto state = make();
    state->keepView(options, 0.25);
    state->store();
  }
  const RestoredView view = make()->restoredView();
  EXPECT_EQ(view.playbackSpeed, 0.25);
  EXPECT_EQ(view.smoothScaling, false);
  ASSERT_TRUE(view.background);
  EXPECT_TRUE(*view.background == options.background);
  ASSERT_TRUE(view.onionSkin);
  EXPECT_TRUE(view.onionSkin->on);
  EXPECT_EQ(view.onionSkin->before, 2);
  EXPECT_EQ(view.onionSkin->after, 3);
}

// A value this version cannot read gives nothing for its option alone.
TEST_F(Remembered, UnreadableViewOptionsGiveNothing) {
  struct Case {
    const char* name;
    const char* value;
    std::function<bool(const RestoredView&)> given;
  };
  // Each case writes one unreadable option beside a good one: smoothScaling "0" when the
  // background is bad, and a checkerboard background otherwise. The check at the end confirms only
  // the bad one is dropped. A colour needs three components in 0..255. The onion skin needs
  // exactly three numbers, and a first number of 2 is refused.
  const std::vector<Case> cases = {
      {"playbackSpeed", "fast", [](const RestoredView& v) { return bool(v.playbackSpeed); }},
      {"playbackSpeed", "2x", [](const RestoredView& v) { return bool(v.playbackSpeed); }},
      {"smoothScaling", "yes", [](const RestoredView& v) { return bool(v.smoothScaling); }},
      {"background", "colour 1 2", [](const RestoredView& v) { return bool(v.background); }},
      {"background", "colour 1 2 300", [](const RestoredView& v) { return bool(v.background); }},
      {"background", "colour 1 -2 3", [](const RestoredView& v) { return bool(v.background); }},
      {"background", "purple", [](const RestoredView& v) { return bool(v.background); }},
      {"onionSkin", "2 1 1", [](const RestoredView& v) { return bool(v.onionSkin); }},
      {"onionSkin", "1 1", [](const RestoredView& v) { return bool(v.onionSkin); }},
      {"onionSkin", "1 1 1 1", [](const RestoredView& v) { return bool(v.onionSkin); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    EditorSettings file;
    file.setViewOption(c.name, c.value);
    file.setViewOption(std::string(c.name) == "background" ? "smoothScaling" : "background",
                       std::string(c.name) == "background" ? "0" : "checkerboard");
    file.save(path);
    const RestoredView view = make()->restoredView();
    EXPECT_FALSE(c.given(view));
    EXPECT_TRUE(view.smoothScaling || view.background) << "the good option was dropped too";
  }
  EditorSettings file;
  file.setViewOption("background", "black");
  file.setViewOption("onionSkin", "0 4 1");  // read; the range is the setter's to check
  file.save(path);
  const RestoredView view = make()->restoredView();
  ASSERT_TRUE(view.background);
  EXPECT_EQ(view.background->kind, ViewBackground::Kind::Black);
  ASSERT_TRUE(view.onionSkin);
  EXPECT_EQ(view.onionSkin->before, 4);
  // Unreadable options are dropped without any warning.
  EXPECT_TRUE(warnings.empty());
}

TEST_F(Remembered, AFileThatCannotBeReadOrWrittenIsWarnedAboutOnce) {
  std::filesystem::create_directories(dir.path("config/qorl"));
  // The window line gives two numbers. The state starts with an empty list and warns once, naming
  // the file's path.
  test::writeFile(path, "window main 1 2\n");
  auto state = make();
  EXPECT_TRUE(state->recentFiles().empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(path), std::string::npos) << warnings[0];

  // A folder where the file should be: every save fails, said once.
  std::filesystem::remove(path);
  // A folder at the settings path makes both the queued write and store() fail. Those two failures
  // still give one warning.
  std::filesystem::create_directories(path + "/in-the-way");
  warnings.clear();
  state->rememberDocument(dir.path("a.sprite"));
  runSoon();
  state->store();
  ASSERT_EQ(warnings.size(), 1u);
  // rfind from position 0 can only match at the start, so this checks that the warning begins with
  // the prefix.
  EXPECT_EQ(warnings[0].rfind("the settings cannot be saved: ", 0), 0u) << warnings[0];
  EXPECT_EQ(state->recentFiles().size(), 1u) << "the memory goes on without the file";
}

}  // namespace
}  // namespace qorl
