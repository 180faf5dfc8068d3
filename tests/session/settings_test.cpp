/*
 * Exercises EditorSettings end to end: recent files, window places and view options saved to a
 * text file and read back, the rule that one malformed line discards the whole file, where the
 * default file lives, and how keepOnScreen moves a saved window onto a smaller screen. Loading
 * reports trouble through a string out-parameter that stays empty when the file is fine or absent.
 */
#include "session/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace qorl {
namespace {

using test::TempDir;

TEST(Settings, RoundTripThroughTheFile) {
  TempDir dir;
  const std::string path = dir.path("config/qorl/settings");
  EditorSettings settings;
  settings.addRecentFile("/a/walk.sprite");
  // A newline, a backslash and a leading space must survive the file format, and the reloaded text
  // must match byte for byte.
  settings.addRecentFile("/odd name/with\nbreak\\and backslash.sprite");
  settings.addRecentFile(" leading space.sprite");
  settings.setWindowPlace("main", {50, -20, 420, 400});
  settings.setViewOption("background", "checkerboard");
  settings.setViewOption("empty", "");
  settings.save(path);  // makes its folder

  std::string problem;
  const EditorSettings back = EditorSettings::load(path, &problem);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(back.recentFiles(), settings.recentFiles());
  EXPECT_EQ(back.windowPlace("main"), (WindowPlace{50, -20, 420, 400}));
  EXPECT_FALSE(back.windowPlace("display"));
  EXPECT_EQ(back.viewOption("background"), "checkerboard");
  EXPECT_EQ(back.viewOption("empty"), "");
  EXPECT_EQ(back.text(), settings.text());
}

TEST(Settings, RecentFilesAreNewestFirstOnceAndAtMostNine) {
  EditorSettings settings;
  // Adding /f0 to /f11 keeps /f11 down to /f3; adding /f5 again moves it to the front instead of
  // duplicating it, so /f3 stays last.
  for (int i = 0; i < 12; ++i) settings.addRecentFile("/f" + std::to_string(i));
  settings.addRecentFile("/f5");
  ASSERT_EQ(settings.recentFiles().size(), 9u);
  EXPECT_EQ(settings.recentFiles()[0], "/f5");
  EXPECT_EQ(settings.recentFiles()[1], "/f11");
  EXPECT_EQ(settings.recentFiles()[8], "/f3");
  settings.removeRecentFile("/f11");
  EXPECT_EQ(settings.recentFiles()[1], "/f10");
}

// A broken or unreadable file is ignored as a whole, with one line saying
// why; a missing one is simply the defaults.
TEST(Settings, BrokenFilesGiveTheDefaults) {
  TempDir dir;
  std::string problem;
  EXPECT_TRUE(EditorSettings::load(dir.path("none"), &problem).recentFiles().empty());
  EXPECT_EQ(problem, "");
  // Each text has one bad line: a missing height, a non-number, a zero size, an unknown escape, an
  // empty path; the good recent line in the first text is dropped with it.
  const char* broken[] = {
      "recent /a\nwindow main 1 2 3\n",
      "window main 1 2 x 4\n",
      "window main 1 2 0 4\n",
      "recent /a\\q\n",
      "recent \n",
  };
  for (const char* text : broken) {
    test::writeFile(dir.path("settings"), text);
    problem.clear();
    const EditorSettings s = EditorSettings::load(dir.path("settings"), &problem);
    EXPECT_TRUE(s.recentFiles().empty()) << text;
    EXPECT_NE(problem.find("were ignored"), std::string::npos) << text;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
  }
  // Unknown keys are not errors, so this file loads.
  test::writeFile(dir.path("settings"), "recent /kept\nfuture key stays unknown\n");
  EXPECT_EQ(EditorSettings::load(dir.path("settings"), &problem).recentFiles().at(0), "/kept");
  // A directory or a pipe where the file should be.
  problem.clear();
  EditorSettings::load(dir.path(""), &problem);
  EXPECT_NE(problem, "");
  ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
  problem.clear();
  EditorSettings::load(dir.path("fifo"), &problem);
  EXPECT_NE(problem, "");
}

TEST(Settings, PathFollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string restore = saved ? saved : "";
  // An absolute XDG_CONFIG_HOME is used as given; a relative one falls back to HOME/.config.
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(EditorSettings::defaultPath(), "/cfg/qorl/settings");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(EditorSettings::defaultPath(), "/home/ann/.config/qorl/settings");
  if (saved)
    setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, WindowsStayOnAScreenThatGotSmaller) {
  const WindowPlace screen{0, 0, 1024, 768};
  EXPECT_EQ(keepOnScreen({50, 50, 400, 300}, screen), (WindowPlace{50, 50, 400, 300}));
  // A window past the bottom right is pulled in to 1024 - 400 = 624 and 768 - 300 = 468; one wider
  // than the screen is cut to its width at x 0; a screen starting at x 1280 moves the window to
  // that edge.
  EXPECT_EQ(keepOnScreen({1800, 900, 400, 300}, screen), (WindowPlace{624, 468, 400, 300}));
  EXPECT_EQ(keepOnScreen({-500, -10, 2000, 300}, screen), (WindowPlace{0, 0, 1024, 300}));
  EXPECT_EQ(keepOnScreen({100, 100, 200, 200}, {1280, 0, 800, 600}), (WindowPlace{1280, 100, 200, 200}));
}

}  // namespace
}  // namespace qorl
