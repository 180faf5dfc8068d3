// The main window's commands as data: ids, labels with accelerators, help
// texts and handlers of the toolbar and of the File and Edit menus. The
// window builds its toolbar and menus from these tables in one loop each.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>

#include <string>
#include <vector>

#include "session/session_commands.h"
#include "pluginhost/plugin_kinds.h"

class qorlMainFrame;
class wxMenuBar;

namespace qorl::ui {

// Command ids of tools and menu items.
enum CommandId : int {
  ID_OPEN = 10,
  ID_SAVE = 15,
  ID_PLAY = 20,
  ID_PLAY_LOOP = 30,
  ID_PLAY_PINGPONG = 35,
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
  ID_INSERT_INBETWEENS = 2050,
  ID_SET_FRAME_DURATIONS = 2051,
  // View > Playback speed: one id a speed, in the order of
  // EditorSession::kPlaybackSpeeds.
  ID_PLAYBACK_SPEED_FIRST = 2130,
  ID_ADD_PICTURES = 2200,
  ID_REPLACE_PICTURE = 2201,
  ID_EXPORT_PICTURE = 2202,
  ID_DUPLICATE_IMAGE = 2203,
  ID_REMOVE_IMAGE = 2204,
  ID_REMOVE_UNUSED_IMAGES = 2205,
  ID_SELECT_IMAGE_USES = 2206,
  // View menu: onion skin, filtering, background and zoom (2100-2129).
  ID_ONION_SKIN = 2100,
  ID_ONION_BEFORE_MENU = 2101,
  ID_ONION_BEFORE_0 = 2102,  // to 2105: 0 to 3 frames
  ID_ONION_AFTER_MENU = 2106,
  ID_ONION_AFTER_0 = 2107,  // to 2110
  ID_SMOOTH_SCALING = 2111,
  ID_BACKGROUND_MENU = 2112,
  ID_BACKGROUND_BLACK = 2113,
  ID_BACKGROUND_CHECKERBOARD = 2114,
  ID_BACKGROUND_COLOUR = 2115,
  ID_ZOOM_IN = 2116,
  ID_ZOOM_OUT = 2117,
  ID_ZOOM_ACTUAL_SIZE = 2118,
  ID_ZOOM_FIT_FRAME = 2119,
  // Later menus take ids of their own ranges, outside the original ones:
  // Edit additions 2050-2099, View 2100-2199, Images 2200-2299, File >
  // Open Recent 2300-2309; toolbar additions between the play tools (35).
  ID_RECENT_FIRST = 2300,  // File > Open Recent: one id a document, newest first
  ID_RECENT_LAST = ID_RECENT_FIRST + 8,
  ID_OPEN_RECENT = 2309,  // the submenu's own entry
  ID_PLUGIN_REPEAT = 301,
  // Each plugin kind's ids come from the kinds' table (pluginhost/plugin_kinds.h).
  ID_PLUGIN_IMPORT_FIRST = plugins::pluginKind(plugins::PluginKind::Importer).menuFirst,
  ID_PLUGIN_EXPORT_FIRST = plugins::pluginKind(plugins::PluginKind::Exporter).menuFirst,
  ID_PLUGIN_TOOL_FIRST = plugins::pluginKind(plugins::PluginKind::Tool).menuFirst,
  ID_PLUGIN_RELOAD = 3000,
  // No menu item or tool: the main window's Ctrl+D brings the display window
  // back.
  ID_SHOW_DISPLAY = 700,
};

using CommandHandler = void (qorlMainFrame::*)(wxCommandEvent&);

// A menu entry; a null label is a separator. It runs either a window
// handler (the File menu's dialogs) or a command of the session (which says
// whether it is an undo step). `extraAccel`, when given, is a second shortcut.
struct MenuAction {
  int id;
  const char* label;
  const char* help;
  CommandHandler handler;
  const char* handlerName;
  const SessionCommand* command = nullptr;
  const char* extraAccel = nullptr;
  // A check or radio entry (radio entries next to each other are a group).
  wxItemKind kind = wxITEM_NORMAL;
  // When given, the entry is a submenu of these entries under `label`.
  const std::vector<MenuAction>* submenu = nullptr;
  // When given, what a check or radio entry shows (syncMenuChecks).
  bool (*checked)(const qorlMainFrame& frame, int id) = nullptr;
};

enum class ToolKind { Tool, Separator, SpinControl, Slider };

struct ToolAction {
  ToolKind kind;
  int id;
  wxBitmap (*bitmap)();
  const char* shortHelp;
  const char* longHelp;
};

// Runs an entry as choosing it does.
void runAction(qorlMainFrame& frame, const MenuAction& action, wxCommandEvent& event);

// Gives every check and radio item of the menu bar's tables the state its
// `checked` reads from the window.
void syncMenuChecks(qorlMainFrame& frame);

const std::vector<MenuAction>& fileMenuActions();
const std::vector<MenuAction>& editMenuActions();
const std::vector<MenuAction>& viewMenuActions();
const std::vector<MenuAction>& imagesMenuActions();
// View > Playback speed: a radio entry a speed.
const std::vector<MenuAction>& playbackSpeedActions();
// menuMoveForward and menuMoveBackward: commands without a menu entry.
const std::vector<MenuAction>& subframeMoveActions();
const std::vector<ToolAction>& toolbarActions();

// The menu bar: File, Edit, View and Images from their tables (a menu
// whose table is empty is left out), Plugins and Help from the
// discovered plugins by the kinds' table, every entry bound to `frame`.
wxMenuBar* buildMenuBar(qorlMainFrame& frame);

// The shortcuts of `bar`'s entries work in `other` too (a window without
// menus, such as the view's), as commands of `owner`, the window that owns
// `bar`; an entry greyed out there does nothing.
void shareMenuShortcuts(wxMenuBar& bar, wxWindow& other, wxWindow& owner);

}  // namespace qorl::ui
