/*
 * Builds the main window's menu bar from static tables of MenuAction entries and binds every
 * runnable entry to the window. Each table function fills a function-local static vector on its
 * first call, so the bound lambdas can keep references to its entries for the program's life.
 * appendActions walks a table: it adds separators, recurses into submenus, and binds items to
 * runAction under runGuarded. runAction runs either a session command or a window member handler.
 * syncChecks sets check and radio items from each entry's `checked` reader, and shareMenuShortcuts
 * sends the bar's shortcuts from another window to the owner.
 */
#include "editor/actions.h"

#include <wx/menu.h>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "editor/handler_guard.h"
#include "editor/image_commands.h"
#include "editor/mainframe.h"
#include "editor/toolbar_images.h"
#include "pluginhost/plugin_module.h"

namespace qorl::ui {

namespace {
// appendActions takes the null label as a separator; every other field is null, so nothing gets
// bound.
constexpr MenuAction separator() { return MenuAction{wxID_SEPARATOR, nullptr, nullptr, nullptr, nullptr}; }

// An entry running the session's command `name`, under its own label unless
// `label` gives one with a mnemonic and a shortcut.
MenuAction commandEntry(int id, const char* name, const char* label = nullptr, const char* help = "",
                        const char* extraAccel = nullptr) {
  // The result is dereferenced without a check, so `name` must be a command that findCommand
  // knows.
  const SessionCommand* command = findCommand(name);
  // The handler is null, so runAction takes the session-command path; the command's own name
  // labels the call for runGuarded.
  return MenuAction{id, label ? label : command->label, help, nullptr, command->name, command, extraAccel};
}

// Entries are bound by reference, so `actions` must be one of the static tables; a temporary
// vector would leave the lambdas pointing at freed entries.
void appendActions(qorlMainFrame* frame, wxMenu* menu, const std::vector<MenuAction>& actions) {
  for (const auto& action : actions) {
    // The label alone decides: any entry without one becomes a separator, whatever else it holds.
    if (!action.label) {
      menu->AppendSeparator();
      continue;
    }
    // The submenu's own item gets no binding; only the entries inside it are bound, to the same
    // frame.
    if (action.submenu) {
      auto* submenu = new wxMenu();
      appendActions(frame, submenu, *action.submenu);
      menu->Append(action.id, wxString::FromUTF8(action.label), submenu, wxString::FromUTF8(action.help));
      continue;
    }
    wxMenuItem* item = menu->Append(action.id, wxString::FromUTF8(action.label),
                                    wxString::FromUTF8(action.help), action.kind);
    // A shortcut string that FromString cannot parse is dropped without a word, e.g. redo's
    // "Ctrl+Shift+Z" or zoom-in's "Ctrl+=".
    if (action.extraAccel) {
      wxAcceleratorEntry accel;
      if (accel.FromString(action.extraAccel)) item->AddExtraAccel(accel);
    }
    // An item with neither a command nor a handler is shown but does nothing when chosen.
    if (!action.handler && !action.command) continue;
    frame->Bind(
        wxEVT_MENU,
        [frame, &action](wxCommandEvent& event) {
          runGuarded(action.handlerName, [&] { runAction(*frame, action, event); });
        },
        action.id);
  }
}

}  // namespace

void runAction(qorlMainFrame& frame, const MenuAction& action, wxCommandEvent& event) {
  // A command takes precedence; command entries are made with a null handler, and handler entries
  // with a null command.
  if (action.command) return runCommand(frame.session, *action.command);
  (frame.*action.handler)(event);
}

namespace {

// The bar is searched by id across all its menus, so ids must be unique over every table; submenu
// entries have no `checked`, and only their children are synced.
void syncChecks(qorlMainFrame& frame, wxMenuBar* bar, const std::vector<MenuAction>& actions) {
  for (const MenuAction& action : actions) {
    if (action.submenu) syncChecks(frame, bar, *action.submenu);
    if (!action.checked) continue;
    // Ids of items the bar lacks, or of plain items, are skipped rather than checked.
    if (wxMenuItem* item = bar->FindItem(action.id); item && item->IsCheckable())
      item->Check(action.checked(frame, action.id));
  }
}

void syncBarChecks(qorlMainFrame& frame, wxMenuBar* bar) {
  // The playback-speed radios have no `checked`, so this leaves them as they are.
  for (const auto* table : {&fileMenuActions(), &editMenuActions(), &viewMenuActions(), &imagesMenuActions()})
    syncChecks(frame, bar, *table);
}

}  // namespace

void syncMenuChecks(qorlMainFrame& frame) {
  // Before a bar is stored in frame.menubar this does nothing.
  if (frame.menubar) syncBarChecks(frame, frame.menubar);
}

const std::vector<MenuAction>& fileMenuActions() {
  // Open and Save share one handler with the toolbar tools of the same ids.
  static const std::vector<MenuAction> actions = {
      {ID_OPEN, "&Open\tCtrl+O", "Open a file", &qorlMainFrame::toolbarevent, "toolbarevent"},
      {ID_SAVE, "&Save\tCtrl+S", "Save the current file", &qorlMainFrame::toolbarevent, "toolbarevent"},
      {ID_SAVE_AS, "S&ave As", "Save the current file under another name", &qorlMainFrame::saveAs, "saveAs"},
      {ID_CLOSE, "&Close", "Close the current file", &qorlMainFrame::closeFile, "closeFile"},
      separator(),
      {ID_IMPORT, "&Import", "Import data from a file", &qorlMainFrame::importFile, "importFile"},
      {ID_EXPORT, "&Export", "Export the current file", &qorlMainFrame::exportFile, "exportFile"},
      separator(),
      {ID_QUIT, "&Quit", "Quit the editor", &qorlMainFrame::quit, "quit"},
  };
  return actions;
}

const std::vector<MenuAction>& editMenuActions() {
  // Command entries take their labels from the session's table; the two dialogs go to window
  // handlers.
  static const std::vector<MenuAction> actions = {
      commandEntry(ID_ADD_ANIM, "addAnim"),
      commandEntry(ID_COPY_ANIM, "copyAnim"),
      commandEntry(ID_DEL_ANIM, "delAnim"),
      commandEntry(ID_SWITCH_ANIM, "switchAnim"),
      commandEntry(ID_REVERSE_ANIM, "reverseAnim"),
      separator(),
      commandEntry(ID_ADD_FRAME, "addFrame"),
      commandEntry(ID_COPY_FRAME, "copyFrame"),
      commandEntry(ID_DEL_FRAME, "delFrame"),
      {ID_INSERT_INBETWEENS, "Insert in-betweens...",
       "Insert frames moving from the current frame to the next", &qorlMainFrame::insertInbetweens,
       "insertInbetweens"},
      {ID_SET_FRAME_DURATIONS, "Set frame durations...",
       "Give every frame of the current animation one duration", &qorlMainFrame::setFrameDurations,
       "setFrameDurations"},
      separator(),
      commandEntry(ID_ADD_SUBFRAME, "addSubframe"),
      commandEntry(ID_COPY_SUBFRAME, "copySubframe"),
      commandEntry(ID_DEL_SUBFRAME, "delSubframe"),
      separator(),
      // The toolkit's own help texts for these standard ids, given here as shown.
      commandEntry(wxID_UNDO, "undo", "&Undo\tCtrl+Z", "Undo last action"),
      commandEntry(wxID_REDO, "redo", "&Redo\tCtrl+Y", "Redo last action", "Ctrl+Shift+Z"),
  };
  return actions;
}

namespace {

// The View menu's check and radio items read the window's view options.
MenuAction checkEntry(int id, const char* label, const char* help, CommandHandler handler, const char* name,
                      bool (*checked)(const qorlMainFrame&, int), wxItemKind kind = wxITEM_CHECK) {
  // Positional fields: no session command and no extra shortcut; `kind` picks check or radio.
  return MenuAction{id, label, help, handler, name, nullptr, nullptr, kind, nullptr, checked};
}

MenuAction submenuEntry(int id, const char* label, const char* help, const std::vector<MenuAction>& submenu) {
  // Only the address of `submenu` is stored, so callers pass a static table such as
  // onionBeforeActions().
  return MenuAction{id, label, help, nullptr, nullptr, nullptr, nullptr, wxITEM_NORMAL, &submenu};
}

// Radio items "0" to kMaxOnionFrames from `first`, each choosing its number.
std::vector<MenuAction> onionFrameCounts(int first, CommandHandler handler, const char* name,
                                         bool (*checked)(const qorlMainFrame&, int)) {
  static const char* const labels[] = {"&0", "&1", "&2", "&3"};
  // If kMaxOnionFrames changes, compilation fails until the labels match it.
  static_assert(std::size(labels) == qorl::kMaxOnionFrames + 1);
  std::vector<MenuAction> items;
  // Ids run from `first`; e.g. ID_ONION_BEFORE_0 + 2 = 2104 stands for two frames.
  for (int n = 0; n <= qorl::kMaxOnionFrames; ++n)
    items.push_back(checkEntry(first + n, labels[n], "", handler, name, checked, wxITEM_RADIO));
  return items;
}

const std::vector<MenuAction>& onionBeforeActions() {
  static const std::vector<MenuAction> actions = onionFrameCounts(
      ID_ONION_BEFORE_0, &qorlMainFrame::onionFramesBefore, "onionFramesBefore",
      [](const qorlMainFrame& f, int id) { return f.viewOptions.framesBefore == id - ID_ONION_BEFORE_0; });
  return actions;
}

const std::vector<MenuAction>& onionAfterActions() {
  static const std::vector<MenuAction> actions = onionFrameCounts(
      ID_ONION_AFTER_0, &qorlMainFrame::onionFramesAfter, "onionFramesAfter",
      [](const qorlMainFrame& f, int id) { return f.viewOptions.framesAfter == id - ID_ONION_AFTER_0; });
  return actions;
}

bool backgroundChecked(const qorlMainFrame& frame, int id) {
  using Kind = qorl::ViewBackground::Kind;
  const Kind kind = frame.viewOptions.background.kind;
  // Any kind other than Black or Checkerboard checks the Colour item, so exactly one of the three
  // ids matches.
  return id == (kind == Kind::Black          ? ID_BACKGROUND_BLACK
                : kind == Kind::Checkerboard ? ID_BACKGROUND_CHECKERBOARD
                                             : ID_BACKGROUND_COLOUR);
}

const std::vector<MenuAction>& backgroundActions() {
  static const std::vector<MenuAction> actions = {
      checkEntry(ID_BACKGROUND_BLACK, "&Black", "Show the frame on black", &qorlMainFrame::chooseBackground,
                 "chooseBackground", &backgroundChecked, wxITEM_RADIO),
      checkEntry(ID_BACKGROUND_CHECKERBOARD, "&Checkerboard", "Show the frame on a checkerboard",
                 &qorlMainFrame::chooseBackground, "chooseBackground", &backgroundChecked, wxITEM_RADIO),
      checkEntry(ID_BACKGROUND_COLOUR, "C&olour...", "Show the frame on a colour of your choice",
                 &qorlMainFrame::chooseBackground, "chooseBackground", &backgroundChecked, wxITEM_RADIO),
  };
  return actions;
}

}  // namespace

const std::vector<MenuAction>& viewMenuActions() {
  static const std::vector<MenuAction> actions = {
      checkEntry(ID_ONION_SKIN, "&Onion skin\tCtrl+K", "Show the frames before and after the current one",
                 &qorlMainFrame::toggleOnionSkin, "toggleOnionSkin",
                 [](const qorlMainFrame& f, int) { return f.viewOptions.onionSkin; }),
      submenuEntry(ID_ONION_BEFORE_MENU, "Frames &before", "How many past frames the onion skin shows",
                   onionBeforeActions()),
      submenuEntry(ID_ONION_AFTER_MENU, "Frames &after", "How many future frames the onion skin shows",
                   onionAfterActions()),
      separator(),
      checkEntry(ID_SMOOTH_SCALING, "&Smooth scaling", "Blend pixels when zoomed; off keeps them square",
                 &qorlMainFrame::toggleSmoothScaling, "toggleSmoothScaling",
                 [](const qorlMainFrame& f, int) { return f.viewOptions.smoothScaling; }),
      submenuEntry(ID_BACKGROUND_MENU, "Back&ground", "What the view shows behind the frame",
                   backgroundActions()),
      separator(),
      {ID_ZOOM_IN, "Zoom &in\tCtrl++", "Show the frame larger", &qorlMainFrame::zoomIn, "zoomIn", nullptr,
       "Ctrl+="},
      {ID_ZOOM_OUT, "Zoom ou&t\tCtrl+-", "Show the frame smaller", &qorlMainFrame::zoomOut, "zoomOut"},
      {ID_ZOOM_ACTUAL_SIZE, "Act&ual size\tCtrl+0", "One window pixel per sprite pixel",
       &qorlMainFrame::actualSize, "actualSize"},
      {ID_ZOOM_FIT_FRAME, "&Fit frame\tCtrl+9", "Show the whole current frame", &qorlMainFrame::fitFrame,
       "fitFrame"},
      separator(),
      {wxID_ANY, "Playback speed", "How fast the animation plays", nullptr, nullptr, nullptr, nullptr,
       wxITEM_NORMAL, &playbackSpeedActions()},
  };
  return actions;
}

const std::vector<MenuAction>& playbackSpeedActions() {
  // The lambda runs once, when the static is first initialised.
  static const std::vector<MenuAction> actions = [] {
    std::vector<MenuAction> entries;
    static const char* const labels[] = {"0.25×", "0.5×", "1×", "2×", "4×"};
    // Ids follow the speeds' order: "2×" is index 3, so its id is ID_PLAYBACK_SPEED_FIRST + 3 =
    // 2133.
    static_assert(std::size(labels) == EditorSession::kPlaybackSpeeds.size());
    for (size_t i = 0; i < std::size(labels); ++i)
      entries.push_back({ID_PLAYBACK_SPEED_FIRST + static_cast<int>(i), labels[i], "Play at this speed",
                         &qorlMainFrame::playbackSpeedMenu, "playbackSpeedMenu", nullptr, nullptr,
                         wxITEM_RADIO});
    return entries;
  }();
  return actions;
}

// The image command table's entries (image_commands.h), each on the
// window's chosen image.
const std::vector<MenuAction>& imagesMenuActions() {
  static const std::vector<MenuAction> actions = [] {
    std::vector<MenuAction> entries;
    for (const ImageCommand& command : imageCommands())
      entries.push_back(command.label ? MenuAction{command.id, command.label, command.help,
                                                   &qorlMainFrame::imagesMenu, "imagesMenu"}
                                      : separator());
    return entries;
  }();
  return actions;
}

const std::vector<MenuAction>& subframeMoveActions() {
  // These have no menu item; buildMenuBar binds their ids directly.
  static const std::vector<MenuAction> actions = {
      commandEntry(ID_MENU_MOVE_FORWARD, "menuMoveForward"),
      commandEntry(ID_MENU_MOVE_BACKWARD, "menuMoveBackward"),
  };
  return actions;
}

const std::vector<ToolAction>& toolbarActions() {
  // Separators, the spin control and the slider carry id 0 and no bitmap.
  static const std::vector<ToolAction> actions = {
      {ToolKind::Tool, ID_OPEN, &getOpenBitmap, "Open", "Open an existing sprite file"},
      // Save shows the Open picture as well.
      {ToolKind::Tool, ID_SAVE, &getOpenBitmap, "Save", "Save sprite file"},
      {ToolKind::Separator, 0, nullptr, nullptr, nullptr},
      {ToolKind::Tool, ID_PLAY, &getPlayBitmap, "Play", "Play the animation"},
      {ToolKind::Tool, ID_PLAY_LOOP, &getPlayLoopBitmap, "Loop play", "Play the animation continuously"},
      {ToolKind::Tool, ID_PLAY_PINGPONG, &getPingPongBitmap, "Ping-pong play",
       "Play the animation forward and backward continuously"},
      {ToolKind::Tool, ID_STOP, &getStopBitmap, "Stop", "Stop the animation"},
      {ToolKind::Separator, 0, nullptr, nullptr, nullptr},
      {ToolKind::SpinControl, 0, nullptr, "Current animation", nullptr},
      {ToolKind::Separator, 0, nullptr, nullptr, nullptr},
      {ToolKind::Slider, 0, nullptr, "Current frame", nullptr},
  };
  return actions;
}

// The returned bar and its menus are not stored here, apart from recentMenu.
wxMenuBar* buildMenuBar(qorlMainFrame& frame) {
  auto* menubar = new wxMenuBar();

  auto* fileMenu = new wxMenu();
  appendActions(&frame, fileMenu, fileMenuActions());
  // Open Recent under Open; the window fills it from its settings.
  frame.recentMenu = new wxMenu();
  // Position 1 puts Open Recent right after Open, which is item 0 of the File table.
  fileMenu->Insert(1, ID_OPEN_RECENT, "Open &Recent", frame.recentMenu, "Open a document opened lately");
  // One binding covers ID_RECENT_FIRST to ID_RECENT_LAST, 2300 to 2308; the submenu's own id,
  // 2309, lies outside that range.
  frame.Bind(wxEVT_MENU, guarded(&frame, &qorlMainFrame::openRecent, "openRecent"), ID_RECENT_FIRST,
             ID_RECENT_LAST);
  menubar->Append(fileMenu, "&File");

  auto* editMenu = new wxMenu();
  appendActions(&frame, editMenu, editMenuActions());
  menubar->Append(editMenu, "&Edit");

  for (const auto& [title, actions] :
       {std::pair{"&View", &viewMenuActions()}, std::pair{"&Images", &imagesMenuActions()}}) {
    // A table with no entries gives no menu at all, not an empty one.
    if (actions->empty()) continue;
    auto* menu = new wxMenu();
    appendActions(&frame, menu, *actions);
    menubar->Append(menu, title);
  }

  using qorl::plugins::kPluginKinds;
  auto* pluginMenu = new wxMenu();
  pluginMenu->Append(ID_PLUGIN_REPEAT, "Repeat last command", "");
  frame.Bind(wxEVT_MENU, guarded(&frame, &qorlMainFrame::pluginmenuRepeat, "pluginmenuRepeat"),
             ID_PLUGIN_REPEAT);
  frame.lastplug = -1;
  // One item per plugin (Plugins menu) and one "Help on" item (Help menu),
  // each kind from its first id; a separator before each kind's plugins,
  // and in the Help menu after the importers.
  auto* helpMenu = new wxMenu();
  // Each kind opens with a separator in Plugins; in Help only the exporters do, which sets the
  // importers' help items apart from the rest.
  for (const auto& kind : kPluginKinds) {
    const qorl::PluginList& plugins = frame.pluginsOf(kind.kind);
    pluginMenu->AppendSeparator();
    if (kind.kind == qorl::plugins::PluginKind::Exporter) helpMenu->AppendSeparator();
    const int count = static_cast<int>(plugins.size());
    // Item i of a kind takes menuFirst + i and helpFirst + i; e.g. three importers take menuFirst
    // to menuFirst + 2.
    for (int i = 0; i < count; ++i) {
      const wxString name = wxString::FromUTF8(plugins[i]->name);
      pluginMenu->Append(kind.menuFirst + i, name, "");
      helpMenu->Append(kind.helpFirst + i, "Help on " + name, "");
    }
    // With no plugins the range would end below its start (menuFirst to menuFirst - 1), so nothing
    // is bound.
    if (count == 0) continue;
    frame.Bind(wxEVT_MENU, guarded(&frame, &qorlMainFrame::pluginmenu, "pluginmenu"), kind.menuFirst,
               kind.menuFirst + count - 1);
    frame.Bind(wxEVT_MENU, guarded(&frame, &qorlMainFrame::helpmenu, "helpmenu"), kind.helpFirst,
               kind.helpFirst + count - 1);
  }
  pluginMenu->AppendSeparator();
  pluginMenu->Append(ID_PLUGIN_RELOAD, "Reload all plugins", "");
  frame.Bind(wxEVT_MENU, guarded(&frame, &qorlMainFrame::reload, "reload"), ID_PLUGIN_RELOAD);
  menubar->Append(pluginMenu, "&Plugins");
  menubar->Append(helpMenu, "&Help");

  // The subframe moves have no item; their ids reach the window all the same.
  for (const auto& action : subframeMoveActions()) {
    // The lambda holds `frame` and the static entry by reference, as the menu bindings do.
    frame.Bind(
        wxEVT_MENU,
        [&frame, &action](wxCommandEvent& event) {
          qorl::ui::runGuarded(action.handlerName, [&] { qorl::ui::runAction(frame, action, event); });
        },
        action.id);
  }
  // The new bar is passed directly, because this function does not put it in frame.menubar.
  syncBarChecks(frame, menubar);
  return menubar;
}

}  // namespace qorl::ui

namespace qorl::ui {

// `bar` and `owner` are held by reference in `other`'s handler, so both must outlive that binding.
void shareMenuShortcuts(wxMenuBar& bar, wxWindow& other, wxWindow& owner) {
  std::vector<wxAcceleratorEntry> entries;
  // A std::function is needed so that the lambda can call itself for nested submenus.
  std::function<void(const wxMenu&)> collect = [&](const wxMenu& menu) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
      if (item->IsSubMenu()) {
        collect(*item->GetSubMenu());
        continue;
      }
      // GetAccel returns a new entry or null; the unique_ptr frees it once its key is copied.
      if (std::unique_ptr<wxAcceleratorEntry> accel{item->GetAccel()})
        entries.emplace_back(accel->GetFlags(), accel->GetKeyCode(), item->GetId());
      // Each extra shortcut maps to the same id, so either key runs the item.
      for (const wxAcceleratorEntry& extra : item->GetExtraAccels())
        entries.emplace_back(extra.GetFlags(), extra.GetKeyCode(), item->GetId());
    }
  };
  for (size_t i = 0; i < bar.GetMenuCount(); ++i) collect(*bar.GetMenu(i));
  // This replaces whatever accelerator table `other` had.
  other.SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
  other.Bind(wxEVT_MENU, [&bar, &owner](wxCommandEvent& event) {
    const wxMenuItem* item = bar.FindItem(event.GetId());
    // Ids the bar does not know are passed on with Skip, so `other`'s own handlers still see them.
    if (!item) {
      event.Skip();
      return;
    }
    // A greyed-out item swallows its shortcut instead of passing it on.
    if (!item->IsEnabled()) return;
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    command.SetEventObject(&owner);
    // The copy is sent to `owner`, where appendActions bound the ids, so the shortcut runs what
    // the menu item would.
    owner.GetEventHandler()->ProcessEvent(command);
  });
}

}  // namespace qorl::ui
