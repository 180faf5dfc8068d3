// The registry on the real main window: every menu entry is a row of it,
// and a command run by name from Python does what its menu entry does,
// with the same undo step.
#include <pybind11/embed.h>
#include <wx/menu.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/command_menus.h"
#include "editor/dialogs.h"
#include "pluginhost/plugin_kinds.h"
#include "session/command_registry.h"
#include "tests/support/document_builder.h"
#include "tests/support/files.h"
#include "tests/support/gui_test.h"
#include "tests/support/temp_dir.h"

namespace py = pybind11;
using namespace qorl;
using namespace qorl::test;

namespace {

class Commands : public MainFrameTest {
 protected:
  py::object window() { return py::module_::import("qorl").attr("main_window")(); }

  // Two animations of three frames with two subframes each, an unused image,
  // row `row` of frame 1's subframe list chosen.
  void open(int row = 2) {
    auto document = DocumentBuilder()
                        .rgbaImage(1, 1, solidRgba(1, 1, {255, 0, 0, 255}))
                        .rgbaImage(1, 1, solidRgba(1, 1, {0, 0, 255, 255}))
                        .animations({3, 3}, 2)
                        .shared();
    int64_t x = 0;  // every subframe told apart, so that moves show
    for (Value& animation : document->animations())
      for (Value& f : animation.asList())
        for (Value& sub : recordField(f, "subframes").asList()) recordField(sub, "x") = Value(++x);
    frame->setDocument(document);
    frame->session.updateParams(row);
  }
  // The animations and the images (the drawing's own attributes differ
  // between two documents).
  std::vector<std::vector<Value>> state() {
    const Sprite& document = *frame->sprite;
    std::vector<std::vector<Value>> lists;
    for (const List* list : {&document.animations(), &document.images(), &document.rgbaImages()}) {
      lists.emplace_back();
      for (const Value& item : *list) lists.back().push_back(item.deepCopy());
    }
    return lists;
  }
};

bool pluginOrRecentId(int id) {
  return plugins::kindOfMenuId(id) || plugins::kindOfHelpId(id) ||
         (id >= ID_RECENT_FIRST && id <= ID_RECENT_LAST);
}

void collectItems(const wxMenu& menu, std::vector<const wxMenuItem*>& items) {
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    items.push_back(item);
    if (item->IsSubMenu()) collectItems(*item->GetSubMenu(), items);
  }
}

TEST_F(Commands, EveryMenuEntryIsARowAndEveryRowOfAMenuIsThere) {
  std::vector<const wxMenuItem*> items;
  for (size_t i = 0; i < frame->menubar->GetMenuCount(); ++i)
    collectItems(*frame->menubar->GetMenu(i), items);
  for (const wxMenuItem* item : items) {
    const int id = item->GetId();
    if (pluginOrRecentId(id) || id == ID_OPEN_RECENT) continue;
    if (item->IsSubMenu()) {
      bool declared = false;
      for (const Submenu& submenu : submenus()) declared |= submenu.id == id;
      EXPECT_TRUE(declared) << item->GetItemLabel();
      continue;
    }
    const Command* command = findCommandById(id);
    ASSERT_NE(command, nullptr) << "no row for " << item->GetItemLabel() << " (" << id << ")";
    EXPECT_EQ(item->GetItemLabel(), editor::menuText(*command)) << command->name;
  }
  for (const Command& command : commandRegistry()) {
    if (command.menu != MenuPlace::None) {
      EXPECT_NE(frame->menubar->FindItem(command.id), nullptr) << command.name;
    }
  }
}

// Each command that changes the document, once from its menu entry and once
// by name through window.runCommand, on the same document: the same result
// and the same undo step. Questions are answered alike from the queue.
TEST_F(Commands, ByNameAndFromTheMenuAlike) {
  const struct {
    const char* name;
    std::vector<py::object> answers;
    int row = 2;
  } cases[] = {
      {"addAnim", {}},
      {"copyAnim", {}},
      {"delAnim", {}},
      {"switchAnim", {}},
      {"reverseAnim", {}},
      {"addFrame", {}},
      {"copyFrame", {}},
      {"delFrame", {}},
      {"insertInbetweens", {py::int_(2), py::str("ease in")}},
      {"setFrameDurations", {py::int_(250)}},
      {"addSubframe", {}},
      {"copySubframe", {}},
      {"delSubframe", {}},
      {"menuMoveForward", {}},
      {"menuMoveBackward", {}, 1},
      {"duplicateImage", {}},
      {"removeUnusedImages", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Command& row = *findCommand(c.name);
    ASSERT_NE(row.undoLabel, nullptr);
    std::vector<std::vector<std::vector<Value>>> results;
    std::vector<std::string> labels;
    for (bool byName : {false, true}) {
      open(c.row);
      for (const py::object& answer : c.answers) editor::queueDialogAnswer(answer);
      if (byName)
        window().attr("runCommand")(c.name);
      else
        command(frame, row.id);
      EXPECT_EQ(editor::dialogAnswersLeft(), 0u);
      results.push_back(state());
      labels.push_back(frame->history.undoLabel());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(labels[0], row.undoLabel);
    EXPECT_EQ(labels[1], row.undoLabel);
  }
}

TEST_F(Commands, ThePythonFaceListsAndRunsCommands) {
  py::list rows = window().attr("commands")();
  ASSERT_EQ(py::len(rows), commandRegistry().size());
  bool sawOpen = false, sawDelSubframe = false;
  for (py::handle row : rows) {
    const auto name = row[py::int_(0)].cast<std::string>();
    if (name == "open") {
      sawOpen = true;
      EXPECT_EQ(row[py::int_(1)].cast<std::string>(), "Open");
      EXPECT_EQ(row[py::int_(2)].cast<std::string>(), "Ctrl+O");
      EXPECT_TRUE(row[py::int_(3)].cast<bool>());
    }
    if (name == "delSubframe") {
      sawDelSubframe = true;
      EXPECT_EQ(row[py::int_(2)].cast<std::string>(), "");
      EXPECT_FALSE(row[py::int_(3)].cast<bool>()) << "no document";
    }
  }
  EXPECT_TRUE(sawOpen && sawDelSubframe);

  try {
    window().attr("runCommand")("noSuchCommand");
    ADD_FAILURE() << "an unknown name ran";
  } catch (const py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_ValueError));
  }
  open();
  frame->session.moveBack();  // "Frame info": no subframe to delete
  const auto before = state();
  window().attr("runCommand")("delSubframe");
  EXPECT_EQ(state(), before);
  EXPECT_FALSE(frame->canUndo());
}

}  // namespace

namespace {

// The window raises what `sprite` and `qorlimage` raise for the same
// failure: an OSError subclass naming the file, sprite.SpriteError for a
// damaged document or a missing image, ValueError for a bad picture.
TEST_F(Commands, FailuresRaiseTheTypesEveryModuleRaises) {
  TempDir dir;
  const std::string missing = dir.path("missing.sprite");
  const std::string damaged = dir.path("damaged.sprite");
  const std::string notAPicture = dir.path("notes.png");
  writeFile(damaged, "this is not a sprite");
  writeFile(notAPicture, "neither is this a picture");
  open();
  const py::object spriteError = py::module_::import("sprite").attr("SpriteError");
  auto raised = [&](const std::function<void()>& call) -> py::object {
    try {
      call();
    } catch (py::error_already_set& e) {
      return e.value();
    }
    return py::none();
  };
  py::object error = raised([&] { window().attr("loadFile")(missing); });
  ASSERT_TRUE(py::isinstance(error, py::module_::import("builtins").attr("FileNotFoundError")));
  EXPECT_EQ(error.attr("filename").cast<std::string>(), missing);
  error = raised([&] { window().attr("loadFile")(damaged); });
  EXPECT_TRUE(py::isinstance(error, spriteError)) << py::repr(error).cast<std::string>();
  error = raised([&] { window().attr("removeImage")(1, 99); });
  EXPECT_TRUE(py::isinstance(error, spriteError)) << py::repr(error).cast<std::string>();
  error = raised([&] { window().attr("addImages")(py::make_tuple(notAPicture)); });
  EXPECT_TRUE(py::isinstance(error, py::module_::import("builtins").attr("ValueError")));
  EXPECT_FALSE(py::isinstance(error, spriteError));
}

}  // namespace
