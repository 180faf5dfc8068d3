// Plugin discovery over its three roots (the working directory's plugins,
// the user's, the bundled ones) in a real embedded interpreter, without
// windows: the order of the lists and of sys.path, and which plugin of a
// name shadows the others.
#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pluginhost/discovery.h"
#include "tests/support/embedded_interpreter.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace py = pybind11;
namespace fs = std::filesystem;

namespace qorl::plugins {
namespace {

::testing::Environment* const kInterpreter =
    ::testing::AddGlobalTestEnvironment(new qorl::test::EmbeddedInterpreter);

// The labels come from each plugin's name attribute, not from its directory, and they keep the
// list's order.
std::vector<std::string> names(const PluginList& list) {
  std::vector<std::string> found;
  for (const auto& plugin : list) found.push_back(plugin->name);
  return found;
}

// Every test shares one embedded interpreter, so each test puts sys.path back and drops the
// modules these tests import.
class PluginRootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    py::module_ sys = py::module_::import("sys");
    // Slicing copies the list, so later changes to sys.path cannot reach the saved entries.
    savedPath_ = py::list(sys.attr("path"))[py::slice(0, py::len(sys.attr("path")), 1)];
  }
  void TearDown() override {
    py::module_ sys = py::module_::import("sys");
    sys.attr("path") = savedPath_;
    py::dict modules = sys.attr("modules");
    // sys.modules caches imports by name, so without this a later test with a plugin directory of
    // the same name would get the earlier test's module.
    for (const char* name : {"w_tool", "u_tool", "b_tool", "shared", "both"}) {
      if (modules.contains(name)) PyDict_DelItem(modules.ptr(), py::str(name).ptr());
    }
  }

  // A plugin is a directory holding a module of the same name, such as root/shared/shared.py.
  // label becomes its name, and execute takes the window plus any repeat arguments.
  void tool(const std::string& root, const std::string& dir, const std::string& label) {
    fs::create_directories(dir_.path(root + "/" + dir));
    test::writeFile(dir_.path(root + "/" + dir + "/" + dir + ".py"),
                    "name = '" + label + "'\ntype = 'tool'\ndef execute(window, *repeated): pass\n");
  }

  test::TempDir dir_;
  py::list savedPath_;
};

// There are eight plugins. The working root hides the user and bundled "shared", and the user root
// hides the bundled "both", which leaves five tools.
TEST_F(PluginRootsTest, WorkingThenUserThenBundledEachHidingTheLatersPluginsOfItsNames) {
  tool("working", "w_tool", "Working");
  tool("working", "shared", "Working shared");
  tool("user", "u_tool", "User");
  tool("user", "shared", "User shared");
  tool("user", "both", "User both");
  tool("bundled", "b_tool", "Bundled");
  tool("bundled", "shared", "Bundled shared");
  tool("bundled", "both", "Bundled both");
  PluginRoots roots;
  roots.working = dir_.path("working");
  roots.user = dir_.path("user");
  roots.bundled = dir_.path("bundled");
  // Rejected plugins are reported on standard output, so empty output means none was refused.
  testing::internal::CaptureStdout();
  const PluginLists lists = discoverPlugins(roots);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Within a root the listing's order is kept; the roots come in order.
  std::vector<std::string> tools = names(lists.toolplugins);
  ASSERT_EQ(tools.size(), 5u);
  // Labels map to 0, 1 or 2 by prefix. A sequence that never decreases means the roots come in
  // order and are not mixed.
  auto rootOf = [](const std::string& label) {
    return label.rfind("Working", 0) == 0 ? 0 : label.rfind("User", 0) == 0 ? 1 : 2;
  };
  for (size_t i = 1; i < tools.size(); ++i) EXPECT_LE(rootOf(tools[i - 1]), rootOf(tools[i])) << tools[i];
  // Order within a root follows the file system's listing, so only the set of names is compared.
  std::sort(tools.begin(), tools.end());
  EXPECT_EQ(tools, (std::vector<std::string>{"Bundled", "User", "User both", "Working", "Working shared"}));

  // sys.path: each root's plugin directories and its `common`, roots in
  // order, then what was there before.
  py::list path = py::module_::import("sys").attr("path");
  std::vector<std::string> added;
  // New entries go before the saved ones, so the first path.size() - savedPath.size() entries are
  // the added ones.
  for (size_t i = 0; i + savedPath_.size() < path.size(); ++i) {
    added.push_back(fs::path(path[i].cast<std::string>()).lexically_relative(dir_.str()).string());
  }
  std::vector<std::string> roots_in_path;
  for (const auto& entry : added) {
    // The first component of each relative entry is its root. Runs of the same root collapse into
    // one entry, giving the order of the roots.
    const std::string root = entry.substr(0, entry.find('/'));
    if (roots_in_path.empty() || roots_in_path.back() != root) roots_in_path.push_back(root);
  }
  EXPECT_EQ(roots_in_path, (std::vector<std::string>{"working", "user", "bundled"}));
  // The count is 3 + 3 + 2. Working adds w_tool, shared and common. User adds u_tool, both and
  // common. Bundled adds only b_tool and common.
  EXPECT_EQ(added.size(), 3u + 3u + 2u) << "hidden plugins' directories stay off the path";
  for (const char* common : {"working/common", "user/common", "bundled/common"}) {
    EXPECT_NE(std::find(added.begin(), added.end(), common), added.end()) << common;
  }
}

TEST_F(PluginRootsTest, ARootThatIsAnEarlierOneIsScannedOnce) {
  tool("working", "w_tool", "Working");
  PluginRoots roots;
  roots.working = dir_.path("working");
  // "working/../working" names the same folder as the working root, and so does the bundled root,
  // so all three must be taken as one root.
  roots.user = dir_.path("working/../working");
  roots.bundled = dir_.path("working");
  testing::internal::CaptureStdout();
  const PluginLists lists = discoverPlugins(roots);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // One "Working" despite three roots shows that the folder was scanned once.
  EXPECT_EQ(names(lists.toolplugins), std::vector<std::string>{"Working"});
}

TEST(DefaultPluginRoots, TheUsersRootFollowsXdgDataHome) {
  const char* savedHome = getenv("HOME");
  const char* savedData = getenv("XDG_DATA_HOME");
  // The values are copied into strings because setenv below can invalidate the pointers getenv
  // returned.
  const std::string home = savedHome ? savedHome : "", data = savedData ? savedData : "";
  const struct {
    const char* home;
    const char* data;  // nullptr: unset
    const char* user;
  } cases[] = {
      {"/home/ann", "/data/ann", "/data/ann/qorl/plugins"},
      {"/home/ann", nullptr, "/home/ann/.local/share/qorl/plugins"},
      {"/home/ann", "", "/home/ann/.local/share/qorl/plugins"},
      {"/home/ann", "relative/data", "/home/ann/.local/share/qorl/plugins"},
      {"", nullptr, ""},
  };
  for (const auto& c : cases) {
    setenv("HOME", c.home, 1);
    if (c.data) {
      setenv("XDG_DATA_HOME", c.data, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    // An empty or relative XDG_DATA_HOME falls back to HOME/.local/share, and an empty HOME gives
    // an empty user root.
    const PluginRoots roots = defaultPluginRoots();
    EXPECT_EQ(roots.user, c.user) << c.home << " " << (c.data ? c.data : "(unset)");
    // The working root is the relative "plugins", so it depends on the current directory.
    EXPECT_EQ(roots.working, "plugins");
    EXPECT_EQ(fs::path(roots.bundled).filename(), "plugins");
  }
  // The saved values are put back so later tests see the environment they started with.
  if (savedHome) setenv("HOME", home.c_str(), 1);
  if (savedData) {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace qorl::plugins
