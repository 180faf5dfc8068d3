/*
 * Builds each toolkit surface by walking the command registry in order and picking entries by
 * their menu place and `shows` flags. Menu, tool and button entries are bound so that a press
 * calls the frame's runCommand inside runGuarded, except toolbar tools, which go to toolbarevent.
 * The plugin menus instead give each plugin kind a block of ids starting at its first id and bind
 * the whole block at once. Key rows are never bound as accelerators: keyCommandFor looks them up
 * in a table built on its first call. shareMenuShortcuts copies the finished bar's accelerators
 * onto another window and hands its menu events back to the bar's owner.
 */
#include "editor/command_menus.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/handler_guard.h"
#include "editor/mainframe.h"
#include "editor/toolbar_images.h"
#include "pluginhost/plugin_module.h"
#include "session/editor_session.h"

namespace qorl::editor {

// The shortcut goes after a tab, where the toolkit reads it as the entry's accelerator; an empty
// shortcut string adds no tab, so the label stands alone.
wxString menuText(const Command& command) {
  wxString text = wxString::FromUTF8(command.label);
  if (*command.shortcut) text += "\t" + wxString(command.shortcut);
  return text;
}

namespace {

// Normal, and any value the switch does not list, give a plain entry.
wxItemKind itemKind(EntryKind kind) {
  switch (kind) {
    case EntryKind::Check:
      return wxITEM_CHECK;
    case EntryKind::Radio:
      return wxITEM_RADIO;
    case EntryKind::Normal:
      break;
  }
  return wxITEM_NORMAL;
}

// A failure is reported under the handler's name: the toolbar's commands
// are toolbarevent's, from the menu as from the toolbar.
const char* handlerName(const Command& command) {
  return (command.shows & kInToolbar) ? "toolbarevent" : command.name;
}

// Binds command.id alone on the frame. The lambda holds the frame and the registry entry by
// reference, so both must outlive the binding; handlerName decides the name under which a throw
// from runCommand is reported.
void bindCommand(qorlMainFrame& frame, const Command& command) {
  frame.Bind(
      wxEVT_MENU,
      [&frame, &command](wxCommandEvent&) {
        runGuarded(handlerName(command), [&] { frame.runCommand(command); });
      },
      command.id);
}

// The registry's entries of `place` into `menu`, each submenu of `place`
// where its first entry falls.
void appendEntries(qorlMainFrame& frame, wxMenu* menu, MenuPlace place) {
  // Submenus made so far for this menu, by place, so that a later command of the same submenu
  // lands in the one already appended.
  std::map<MenuPlace, wxMenu*> open;
  for (const Command& command : commandRegistry()) {
    wxMenu* target = nullptr;
    if (command.menu == place) {
      target = menu;
    } else {
      // A command whose menu is a submenu with `place` as its parent goes into that submenu;
      // submenus of other parents are skipped, so only one level below `place` is built here.
      for (const Submenu& sub : submenus()) {
        if (sub.place != command.menu || sub.parent != place) continue;
        wxMenu*& submenu = open[sub.place];
        if (!submenu) {
          submenu = new wxMenu();
          if (sub.separatorBefore) menu->AppendSeparator();
          menu->Append(sub.id, wxString::FromUTF8(sub.label), submenu, wxString::FromUTF8(sub.help));
        }
        target = submenu;
      }
    }
    if (!target) continue;
    // A separator never opens a menu: the first entry of an empty target drops its
    // separatorBefore.
    if (command.separatorBefore && target->GetMenuItemCount() > 0) target->AppendSeparator();
    wxMenuItem* item = target->Append(command.id, menuText(command), wxString::FromUTF8(command.help),
                                      itemKind(command.kind));
    wxAcceleratorEntry extra;
    // An extra shortcut that does not parse is dropped without a word; the main shortcut still
    // comes from the menu text.
    if (*command.extraShortcut && extra.FromString(command.extraShortcut)) item->AddExtraAccel(extra);
    bindCommand(frame, command);
  }
}

wxMenu* menuOf(qorlMainFrame& frame, MenuPlace place) {
  auto* menu = new wxMenu();
  appendEntries(frame, menu, place);
  return menu;
}

// Plugins menu: Repeat, each kind's plugins after a separator, Reload; the
// Help menu: "Help on" each plugin, a separator before the exporters'.
void addPluginMenus(qorlMainFrame& frame, wxMenuBar* menubar) {
  using plugins::kPluginKinds;
  auto* pluginMenu = new wxMenu();
  auto* helpMenu = new wxMenu();
  // Rebuilding the menus resets the plugin that Repeat would run.
  frame.lastplug = -1;
  const Command* repeat = findCommand("pluginmenuRepeat");
  const Command* reload = findCommand("reload");
  pluginMenu->Append(repeat->id, menuText(*repeat), "");
  bindCommand(frame, *repeat);
  // Each kind gets its separator in Plugins even when it has no plugins; Help only gets one before
  // the exporters.
  for (const auto& kind : kPluginKinds) {
    const PluginList& plugins = frame.pluginsOf(kind.kind);
    pluginMenu->AppendSeparator();
    if (kind.kind == plugins::PluginKind::Exporter) helpMenu->AppendSeparator();
    const int count = static_cast<int>(plugins.size());
    for (int i = 0; i < count; ++i) {
      const wxString name = wxString::FromUTF8(plugins[i]->name);
      // Ids are the kind's first id plus the plugin's position: with menuFirst F and three
      // plugins, F, F+1 and F+2, bound below as the one range F..F+2; Help does the same from
      // helpFirst.
      pluginMenu->Append(kind.menuFirst + i, name, "");
      helpMenu->Append(kind.helpFirst + i, "Help on " + name, "");
    }
    // No plugins of this kind: no range is bound, as F..F-1 would name no id.
    if (count == 0) continue;
    frame.Bind(wxEVT_MENU, guarded(&frame, &qorlMainFrame::pluginmenu, "pluginmenu"), kind.menuFirst,
               kind.menuFirst + count - 1);
    frame.Bind(wxEVT_MENU, guarded(&frame, &qorlMainFrame::helpmenu, "helpmenu"), kind.helpFirst,
               kind.helpFirst + count - 1);
  }
  pluginMenu->AppendSeparator();
  pluginMenu->Append(reload->id, menuText(*reload), "");
  bindCommand(frame, *reload);
  menubar->Append(pluginMenu, "&Plugins");
  menubar->Append(helpMenu, "&Help");
}

}  // namespace

wxMenuBar* buildMenuBar(qorlMainFrame& frame) {
  auto* menubar = new wxMenuBar();
  wxMenu* fileMenu = menuOf(frame, MenuPlace::File);
  // Open Recent under Open; the window fills it from its settings.
  frame.recentMenu = new wxMenu();
  // Position 1 puts Open Recent right after the first entry the registry placed in File; its items
  // use ids ID_RECENT_FIRST..ID_RECENT_LAST, all sent to openRecent.
  fileMenu->Insert(1, ID_OPEN_RECENT, "Open &Recent", frame.recentMenu, "Open a document opened lately");
  frame.Bind(wxEVT_MENU, guarded(&frame, &qorlMainFrame::openRecent, "openRecent"), ID_RECENT_FIRST,
             ID_RECENT_LAST);
  menubar->Append(fileMenu, "&File");
  menubar->Append(menuOf(frame, MenuPlace::Edit), "&Edit");
  menubar->Append(menuOf(frame, MenuPlace::View), "&View");
  menubar->Append(menuOf(frame, MenuPlace::Images), "&Images");
  addPluginMenus(frame, menubar);
  // Commands in no menu still answer their ids (the subframe moves).
  for (const Command& command : commandRegistry())
    if (command.menu == MenuPlace::None && !(command.shows & (kAsKey | kInToolbar)))
      bindCommand(frame, command);
  // Set before syncMenuChecks, which returns at once while menubar is null.
  frame.menubar = menubar;
  syncMenuChecks(frame);
  return menubar;
}

void syncMenuChecks(qorlMainFrame& frame) {
  if (!frame.menubar) return;
  for (const Command& command : commandRegistry()) {
    if (!command.checked) continue;
    // Only checkable entries take a state, read from the session through the command's checked
    // predicate; a command that is not found in the bar is skipped.
    if (wxMenuItem* item = frame.menubar->FindItem(command.id); item && item->IsCheckable())
      item->Check(command.checked(frame.session));
  }
}

void addToolbarTools(qorlMainFrame& frame, wxToolBar* toolbar) {
  for (const Command& command : commandRegistry()) {
    if (!(command.shows & kInToolbar)) continue;
    if (command.separatorBefore) toolbar->AddSeparator();
    // The bitmap is found by the command's name; the tool has no label, only its tip and help
    // text.
    toolbar->AddTool(command.id, wxEmptyString, toolBitmap(command.name), wxNullBitmap, wxITEM_NORMAL,
                     command.toolTip, command.toolHelp);
    // Tool clicks go to toolbarevent rather than runCommand; the same commands' menu entries
    // report failures under that name too (see handlerName).
    frame.Bind(wxEVT_TOOL, guarded(&frame, &qorlMainFrame::toolbarevent, "toolbarevent"), command.id);
  }
}

void bindWindowShortcuts(qorlMainFrame& frame, wxWindow& window) {
  std::vector<wxAcceleratorEntry> entries;
  for (const Command& command : commandRegistry()) {
    // Only commands in no menu, not key rows and with a shortcut: menu commands get theirs from
    // the menu text, key rows through keyCommandFor.
    if (command.menu != MenuPlace::None || (command.shows & kAsKey) || !*command.shortcut) continue;
    wxAcceleratorEntry entry;
    // A shortcut the toolkit cannot parse is skipped.
    if (!entry.FromString(command.shortcut)) continue;
    entries.emplace_back(entry.GetFlags(), entry.GetKeyCode(), command.id);
    bindCommand(frame, command);
  }
  // Replaces the window's whole accelerator table; each entry raises a menu event with the
  // command's id.
  window.SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

wxMenu* imageContextMenu(qorlMainFrame& frame, int textureIndex) {
  auto* menu = new wxMenu();
  for (const Command& command : commandRegistry()) {
    if (!(command.shows & kInImageContext)) continue;
    if (command.separatorBefore) menu->AppendSeparator();
    // The plain label, without menuText's shortcut: the context menu shows no accelerators.
    menu->Append(command.id, wxString::FromUTF8(command.label), wxString::FromUTF8(command.help));
  }
  // One handler on the menu for all its ids. textureIndex is copied in, so every entry acts on the
  // thumbnail the menu was made for; an id that matches no command is ignored.
  menu->Bind(wxEVT_MENU, [&frame, textureIndex](wxCommandEvent& event) {
    if (const Command* command = findCommandById(event.GetId()))
      runGuarded(command->name, [&] { frame.runCommand(*command, textureIndex); });
  });
  return menu;
}

void addImageTools(qorlMainFrame& frame, wxWindow* parent, wxSizer* row, std::function<int()> chosen) {
  for (const Command& command : commandRegistry()) {
    if (!(command.shows & kInImageTools)) continue;
    if (command.separatorBefore) row->AddSpacer(8);
    // wxBU_EXACTFIT keeps each button as narrow as its label.
    auto* button = new wxButton(parent, command.id, wxString::FromUTF8(command.label), wxDefaultPosition,
                                wxDefaultSize, wxBU_EXACTFIT);
    button->SetToolTip(wxString::FromUTF8(command.help));
    // chosen is called at each press, not when the row is built, so a button acts on whatever
    // image is chosen then.
    button->Bind(wxEVT_BUTTON, [&frame, &command, chosen](wxCommandEvent&) {
      runGuarded(command.name, [&] { frame.runCommand(command, chosen()); });
    });
    row->Add(button, 0, wxALL, 2);
  }
}

namespace {

// A key row's shortcut as a key code and whether Shift is held: "Shift+Left",
// "Home", ",".
std::pair<int, bool> keyOf(const char* shortcut) {
  std::string text = shortcut;
  bool shift = false;
  // A prefix test: rfind from position 0 can match only at the start; 6 is the length of "Shift+".
  if (text.rfind("Shift+", 0) == 0) {
    shift = true;
    text.erase(0, 6);
  }
  static const std::map<std::string, int> named = {
      {"Left", WXK_LEFT}, {"Right", WXK_RIGHT}, {"Up", WXK_UP},      {"Down", WXK_DOWN},
      {"Home", WXK_HOME}, {"End", WXK_END},     {"Space", WXK_SPACE}};
  const auto found = named.find(text);
  if (found != named.end()) return {found->second, shift};
  // A single character is its own key code, "," giving (',', false); any other unnamed text gives
  // key 0.
  return {text.size() == 1 ? static_cast<unsigned char>(text[0]) : 0, shift};
}

// The numpad's arrows, Home and End map to the main keys, so either set finds the same key row.
int withoutNumpad(int keyCode) {
  switch (keyCode) {
    case WXK_NUMPAD_LEFT:
      return WXK_LEFT;
    case WXK_NUMPAD_RIGHT:
      return WXK_RIGHT;
    case WXK_NUMPAD_UP:
      return WXK_UP;
    case WXK_NUMPAD_DOWN:
      return WXK_DOWN;
    case WXK_NUMPAD_HOME:
      return WXK_HOME;
    case WXK_NUMPAD_END:
      return WXK_END;
    default:
      return keyCode;
  }
}

}  // namespace

const Command* keyCommandFor(int keyCode, int modifiers) {
  // Control and Alt belong to the menus' shortcuts.
  if (modifiers & (wxMOD_CONTROL | wxMOD_ALT | wxMOD_META)) return nullptr;
  // The key rows' keys, read once: every key press of the view and lists comes here.
  static const std::map<std::pair<int, bool>, const Command*> keys = [] {
    std::map<std::pair<int, bool>, const Command*> table;
    for (const Command& command : commandRegistry())
      if (command.shows & kAsKey) table.emplace(keyOf(command.shortcut), &command);
    return table;
  }();
  // Example: Shift with the numpad's left arrow looks up (WXK_LEFT, true), the row whose shortcut
  // is "Shift+Left".
  const auto found = keys.find({withoutNumpad(keyCode), (modifiers & wxMOD_SHIFT) != 0});
  return found == keys.end() ? nullptr : found->second;
}

void shareMenuShortcuts(wxMenuBar& bar, wxWindow& other, wxWindow& owner) {
  std::vector<wxAcceleratorEntry> entries;
  // Recursive, so the shortcuts of entries in submenus are collected too.
  std::function<void(const wxMenu&)> collect = [&](const wxMenu& menu) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
      if (item->IsSubMenu()) {
        collect(*item->GetSubMenu());
        continue;
      }
      // GetAccel hands back a new object the caller owns, or null for an entry with no shortcut;
      // unique_ptr deletes it.
      if (std::unique_ptr<wxAcceleratorEntry> accel{item->GetAccel()})
        entries.emplace_back(accel->GetFlags(), accel->GetKeyCode(), item->GetId());
      for (const wxAcceleratorEntry& extra : item->GetExtraAccels())
        entries.emplace_back(extra.GetFlags(), extra.GetKeyCode(), item->GetId());
    }
  };
  for (size_t i = 0; i < bar.GetMenuCount(); ++i) collect(*bar.GetMenu(i));
  other.SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
  // bar and owner are held by reference, so both must outlive `other`'s binding.
  other.Bind(wxEVT_MENU, [&bar, &owner](wxCommandEvent& event) {
    const wxMenuItem* item = bar.FindItem(event.GetId());
    if (!item) {
      // An id that is not in the bar is not handled here: Skip lets other handlers see it.
      event.Skip();
      return;
    }
    // A greyed-out entry swallows its key: nothing runs and the event goes no further.
    if (!item->IsEnabled()) return;
    // A fresh menu event from owner, processed by owner's handler, runs the same bindings a choice
    // from the menu would.
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    command.SetEventObject(&owner);
    owner.GetEventHandler()->ProcessEvent(command);
  });
}

}  // namespace qorl::editor
