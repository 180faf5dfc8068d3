// The File menu beyond Open and Save (Save As, Close, Import, Export, Quit),
// closing the main window, and the question asked before anything would
// throw unsaved changes away.
#include <wx/event.h>

#include "editor/actions.h"
#include "editor/dialogs.h"
#include "editor/handler_guard.h"
#include "editor/mainframe.h"
#include "pluginhost/plugin_module.h"

namespace {

std::vector<std::string> pluginNames(const qorl::PluginList& plugins) {
  std::vector<std::string> names;
  for (const auto& plugin : plugins) names.push_back(plugin->name);
  return names;
}

// Runs the plugin the user picks by name, as its Plugins menu entry would.
void runChosenPlugin(qorlMainFrame& frame, qorl::plugins::PluginKind kindOf, const char* caption) {
  const qorl::plugins::PluginKindInfo& info = qorl::plugins::pluginKind(kindOf);
  const qorl::PluginList& plugins = frame.pluginsOf(kindOf);
  const std::string kind = info.type;
  if (plugins.empty()) {
    qorl::ui::showMessage(&frame, "There is no " + kind + " plugin.", caption);
    return;
  }
  const auto chosen = qorl::ui::askChoice(&frame, "Choose the " + kind + ":", caption, pluginNames(plugins));
  if (!chosen) return;
  wxCommandEvent event(wxEVT_MENU, info.menuFirst + static_cast<int>(*chosen));
  frame.pluginmenu(event);
}

}  // namespace

void qorlMainFrame::saveAs(wxCommandEvent&) { session.save(); }

void qorlMainFrame::closeFile(wxCommandEvent&) {
  if (!sprite) return;
  session.stopAnim();
  if (session.confirmDiscard()) session.closeDocument();
}

void qorlMainFrame::importFile(wxCommandEvent&) {
  runChosenPlugin(*this, qorl::plugins::PluginKind::Importer, "Import");
}

void qorlMainFrame::exportFile(wxCommandEvent&) {
  runChosenPlugin(*this, qorl::plugins::PluginKind::Exporter, "Export");
}

void qorlMainFrame::quit(wxCommandEvent&) { Close(false); }

void qorlMainFrame::closeWindow(wxCloseEvent& event) {
  bool decided = false;
  if (event.CanVeto()) {
    if (!session.confirmDiscard()) {
      event.Veto();
      return;
    }
    decided = true;
  }
  recoveryTimer_.Stop();
  qorl::ui::runGuarded("saving the settings", [&] { storeWindowPlaces(); });
  event.Skip();  // the frame's own handling destroys it, whatever follows
  qorl::ui::runGuarded("recovery copy", [&] { session.closeRecovery(decided); });
}
