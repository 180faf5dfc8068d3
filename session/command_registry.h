// Every command of the editor, declared once: its stable name, id, label,
// help text, shortcuts, where it shows (a menu, the toolbar, the image
// list's tool row and a thumbnail's context menu, the keys of the view and
// lists), the undo step it runs as, when it can run, the state a check or
// radio entry shows, and the function it runs. Menus, toolbar, context
// menus, keys and the `qorl` module's window are all built from this one
// table, so every way to a command runs it alike.
//
// A new command is one row here and one function of the session.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/command_host.h"
#include "session/command_ids.h"

namespace qorl {

class EditorSession;

// Where a command's entry sits in the menu bar.
enum class MenuPlace {
  None,
  File,
  Edit,
  View,
  OnionBefore,    // View > Frames before
  OnionAfter,     // View > Frames after
  Background,     // View > Background
  PlaybackSpeed,  // View > Playback speed
  Images,
  Plugins,  // the plugins' own entries come between its rows
};

// What else shows a command, as bits.
enum CommandShows : unsigned {
  kInToolbar = 1u,
  kInImageTools = 2u,    // a button of the image list's tool row
  kInImageContext = 4u,  // an entry of a thumbnail's context menu
  kAsKey = 8u,           // a key of the view and the lists, `shortcut` naming it
};

enum class EntryKind { Normal, Check, Radio };

struct CommandContext {
  EditorSession& session;
  CommandHost& host;
  // The texture index an image command acts on; -1 when none is chosen.
  int image = -1;
};

struct Command {
  const char* name;   // stable: the `qorl` face and scripts call it by this
  int id;             // its menu item's or tool's id
  const char* label;  // as the menu shows it, '&' before the mnemonic
  const char* help;
  MenuPlace menu = MenuPlace::None;
  const char* shortcut = "";       // "Ctrl+O" as the toolkit writes it; "" for none
  const char* extraShortcut = "";  // a second one
  unsigned shows = 0;              // CommandShows bits
  // Runs as one undo step of this name; null: changes nothing of the
  // document, or makes its own steps (Undo, Redo, Open...).
  const char* undoLabel = nullptr;
  bool (*enabled)(const EditorSession&) = nullptr;  // null: always
  void (*run)(CommandContext&) = nullptr;
  EntryKind kind = EntryKind::Normal;
  bool (*checked)(const EditorSession&) = nullptr;  // Check and Radio entries
  bool separatorBefore = false;                     // in its menu and tool row
  const char* toolTip = nullptr;                    // a tool's short and long help
  const char* toolHelp = nullptr;
};

// A submenu of the View menu: its entry's place, id, label and help.
struct Submenu {
  MenuPlace place;
  MenuPlace parent;
  int id;
  const char* label;
  const char* help;
  bool separatorBefore;
};

// In menu order.
const std::vector<Command>& commandRegistry();
const std::vector<Submenu>& submenus();

const Command* findCommand(std::string_view name);
const Command* findCommandById(int id);

// The label without its mnemonic mark.
std::string plainLabel(const Command& command);

bool commandEnabled(const EditorSession& session, const Command& command);

// Runs `command` as choosing it does: nothing unless it is enabled (false),
// and as one undo step when it has an undo label.
bool runCommand(EditorSession& session, CommandHost& host, const Command& command, int image = -1);
// With a host that answers every question with Cancel and shows nothing.
bool runCommand(EditorSession& session, const Command& command);

}  // namespace qorl
