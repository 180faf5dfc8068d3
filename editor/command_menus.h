// The command registry (session/command_registry.h) as the toolkit shows
// it: the menu bar, the toolbar's tools, a thumbnail's context menu, the
// image list's tool row and the keys of the view and the lists. Every
// entry runs its command through the main window, so each way to a
// command takes the same undo step.
#pragma once

#include <wx/string.h>

#include <functional>

#include "session/command_registry.h"

class qorlMainFrame;
class wxMenu;
class wxMenuBar;
class wxSizer;
class wxToolBar;
class wxWindow;

namespace qorl::editor {

// "&Open\tCtrl+O": the label and the shortcut as a menu entry shows them.
wxString menuText(const Command& command);

// File, Edit, View and Images from the registry; Plugins from the registry
// and the discovered plugins; Help from the plugins.
wxMenuBar* buildMenuBar(qorlMainFrame& frame);
// Gives every check and radio entry the state the session has.
void syncMenuChecks(qorlMainFrame& frame);
// The registry's tools, each calling the window's toolbarevent.
void addToolbarTools(qorlMainFrame& frame, wxToolBar* toolbar);
// Shortcuts of commands in no menu (Ctrl+D) on `window`.
void bindWindowShortcuts(qorlMainFrame& frame, wxWindow& window);

// The commands acting on `textureIndex`; the caller shows it with
// PopupMenu and deletes it.
wxMenu* imageContextMenu(qorlMainFrame& frame, int textureIndex);
// A button for each image command in `row` (children of `parent`), acting
// on the image `chosen` gives at the press.
void addImageTools(qorlMainFrame& frame, wxWindow* parent, wxSizer* row, std::function<int()> chosen);

// The key command of the view and lists for a key (a toolkit key code) with
// `modifiers` (wxMOD_* bits); null when the key is none of them.
const Command* keyCommandFor(int keyCode, int modifiers);

// The shortcuts of `bar`'s entries work in `other` too (a window without
// menus, such as the view's), as commands of `owner`, the window that owns
// `bar`; an entry greyed out there does nothing.
void shareMenuShortcuts(wxMenuBar& bar, wxWindow& other, wxWindow& owner);

}  // namespace qorl::editor
