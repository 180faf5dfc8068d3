// The command registry as data, without a display: one row a command, ids
// from the declared ranges, the ids documents' users have always known, and
// running rows by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "format/recovery_store.h"
#include "session/command_registry.h"
#include "session/editor_session.h"
#include "tests/support/answering_host.h"
#include "tests/support/document_builder.h"

namespace qorl {
namespace {

using test::AnsweringHost;
using test::DocumentBuilder;

TEST(CommandRegistry, EveryRowHasItsOwnNameIdAndShortcut) {
  std::set<std::string> names, shortcuts;
  std::set<int> ids;
  for (const Command& command : commandRegistry()) {
    SCOPED_TRACE(command.name);
    EXPECT_TRUE(names.insert(command.name).second) << "a second row of this name";
    EXPECT_TRUE(ids.insert(command.id).second) << "a second row with id " << command.id;
    EXPECT_NE(idRangeOf(command.id), nullptr) << "id " << command.id << " is in no declared range";
    for (const char* keys : {command.shortcut, command.extraShortcut}) {
      if (*keys) {
        EXPECT_TRUE(shortcuts.insert(keys).second) << keys << " is taken twice";
      }
    }
    EXPECT_NE(command.run, nullptr);
    EXPECT_FALSE(plainLabel(command).empty());
    EXPECT_EQ(command.kind != EntryKind::Normal, command.checked != nullptr);
    if (command.shows & kAsKey) {
      EXPECT_NE(*command.shortcut, '\0');
    }
    if (command.shows & kInToolbar) {
      EXPECT_TRUE(command.toolTip && command.toolHelp);
    }
    if (command.undoLabel) {
      EXPECT_NE(*command.undoLabel, '\0');
    }
  }
  for (const Submenu& submenu : submenus()) {
    EXPECT_TRUE(ids.insert(submenu.id).second) << submenu.label;
    EXPECT_NE(idRangeOf(submenu.id), nullptr) << submenu.label;
  }
  // The main window's own windows never share a command's id.
  for (int id = ID_WINDOW_FIRST; id < ID_WINDOW_FIRST + 12; ++id) EXPECT_EQ(ids.count(id), 0u);
}

TEST(CommandRegistry, TheOriginalIdsStay) {
  const struct {
    const char* name;
    int id;
  } fixed[] = {
      {"open", 10},
      {"save", 15},
      {"play", 20},
      {"playLoop", 30},
      {"stop", 40},
      {"saveAs", 103},
      {"closeFile", 104},
      {"importFile", 105},
      {"exportFile", 106},
      {"quit", 107},
      {"addAnim", 202},
      {"addFrame", 203},
      {"addSubframe", 204},
      {"menuMoveForward", 2011},
      {"menuMoveBackward", 2012},
      {"copyAnim", 2021},
      {"delAnim", 2022},
      {"switchAnim", 2023},
      {"reverseAnim", 2024},
      {"copyFrame", 2031},
      {"delFrame", 2032},
      {"copySubframe", 2041},
      {"delSubframe", 2042},
      {"pluginmenuRepeat", 301},
      {"reload", 3000},
  };
  for (const auto& row : fixed) {
    SCOPED_TRACE(row.name);
    const Command* command = findCommand(row.name);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->id, row.id);
    EXPECT_EQ(findCommandById(row.id), command);
  }
  EXPECT_EQ(findCommand("no such command"), nullptr);
  EXPECT_EQ(findCommandById(-1), nullptr);
}

class QuietWindow : public SessionObserver {};

// A row that cannot run changes nothing and says so; a row with an undo
// label runs as exactly one step of that name, also when it asks first.
TEST(CommandRegistry, RowsRunAsOneStepOfTheirLabelOrNotAtAll) {
  QuietWindow window;
  EditorSession session(window);
  EXPECT_FALSE(runCommand(session, *findCommand("addAnim"))) << "no document";
  session.setDocument(DocumentBuilder().rgbaImage(1, 1, std::string(4, '\x7f')).animations({2}, 1).shared());
  session.moveBack();
  EXPECT_FALSE(runCommand(session, *findCommand("delSubframe"))) << "\"Frame info\" is no subframe";

  AnsweringHost host;
  const struct {
    const char* name;
    int image;
  } cases[] = {{"insertInbetweens", -1}, {"setFrameDurations", -1}, {"duplicateImage", 0}, {"addAnim", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Command& command = *findCommand(c.name);
    ASSERT_NE(command.undoLabel, nullptr);
    const size_t before = session.history().undoSteps();
    EXPECT_TRUE(runCommand(session, host, command, c.image));
    EXPECT_EQ(session.history().undoSteps(), before + 1);
    EXPECT_EQ(session.history().undoLabel(), command.undoLabel);
  }
  // A cancelled question leaves no step; an image command without an image
  // says why.
  const size_t steps = session.history().undoSteps();
  EXPECT_TRUE(runCommand(session, *findCommand("insertInbetweens")));
  EXPECT_TRUE(runCommand(session, host, *findCommand("removeImage"), -1));
  EXPECT_EQ(session.history().undoSteps(), steps);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("Choose an image first"), std::string::npos);
}

}  // namespace
}  // namespace qorl
