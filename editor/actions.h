// The main window's commands as data: ids, labels with accelerators, help
// texts and handlers of the toolbar and of the File and Edit menus. The
// window builds its toolbar and menus from these tables in one loop each.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>

#include <string>
#include <vector>

class qorlMainFrame;

namespace qorl::ui {

// Command ids of tools and menu items.
enum CommandId : int {
  ID_OPEN = 10,
  ID_SAVE = 15,
  ID_PLAY = 20,
  ID_PLAY_LOOP = 30,
  ID_STOP = 40,
  ID_SAVE_AS = 103,
  ID_CLOSE = 104,
  ID_IMPORT = 105,
  ID_EXPORT = 106,
  ID_QUIT = 107,
  ID_ADD_ANIM = 202,
  ID_COPY_ANIM = 2021,
  ID_DEL_ANIM = 2022,
  ID_SWITCH_ANIM = 2023,
  ID_REVERSE_ANIM = 2024,
  ID_ADD_FRAME = 203,
  ID_COPY_FRAME = 2031,
  ID_DEL_FRAME = 2032,
  ID_ADD_SUBFRAME = 204,
  ID_COPY_SUBFRAME = 2041,
  ID_DEL_SUBFRAME = 2042,
  ID_MENU_MOVE_FORWARD = 2011,
  ID_MENU_MOVE_BACKWARD = 2012,
  ID_PLUGIN_REPEAT = 301,
  ID_PLUGIN_IMPORT_FIRST = 310,
  ID_PLUGIN_EXPORT_FIRST = 350,
  ID_PLUGIN_TOOL_FIRST = 380,
  ID_PLUGIN_TOOL_LAST = 399,
  ID_PLUGIN_RELOAD = 3000,
  ID_HELP_IMPORT_FIRST = 400,
  ID_HELP_EXPORT_FIRST = 500,
  ID_HELP_TOOL_FIRST = 600,
  // No menu item or tool: the main window's Ctrl+D brings the display window
  // back.
  ID_SHOW_DISPLAY = 700,
};

using CommandHandler = void (qorlMainFrame::*)(wxCommandEvent&);

// A menu entry; a null label is a separator. A null handler leaves the item
// unbound. An undoable entry changes the document: it runs as one undo step
// named after its label. `extraAccel`, when given, is a second shortcut.
struct MenuAction {
  int id;
  const char* label;
  const char* help;
  CommandHandler handler;
  const char* handlerName;
  bool undoable = false;
  const char* extraAccel = nullptr;
};

// The undo step's name for an entry's label: "Insert a new frame" for
// "Insert a new frame", "Undo" for "&Undo\tCtrl+Z".
std::string stepName(const char* label);

enum class ToolKind { Tool, Separator, SpinControl, Slider };

struct ToolAction {
  ToolKind kind;
  int id;
  wxBitmap (*bitmap)();
  const char* shortHelp;
  const char* longHelp;
};

// Runs an entry's handler as choosing the entry does (as one undo step
// when it is undoable).
void runAction(qorlMainFrame& frame, const MenuAction& action, wxCommandEvent& event);

const std::vector<MenuAction>& fileMenuActions();
const std::vector<MenuAction>& editMenuActions();
// menuMoveForward and menuMoveBackward: commands without a menu entry, whose
// labels name their undo steps.
const std::vector<MenuAction>& subframeMoveActions();
const std::vector<ToolAction>& toolbarActions();

}  // namespace qorl::ui
