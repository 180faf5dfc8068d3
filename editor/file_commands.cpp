// The File menu beyond Open and Save (Save As, Close, Import, Export, Quit),
// closing the main window, and the question asked before anything would
// throw unsaved changes away.
#include <wx/event.h>

#include "editor/actions.h"
#include "editor/dialogs.h"
#include "editor/handler_guard.h"
#include "editor/mainframe.h"
#include "format/recovery_store.h"
#include "pluginhost/plugin_module.h"

namespace {

std::vector<std::string> pluginNames(const qorl::PluginList& plugins) {
  std::vector<std::string> names;
  for (const auto& plugin : plugins) names.push_back(plugin->name);
  return names;
}

// Runs the plugin the user picks by name, as its Plugins menu entry would.
void runChosenPlugin(qorlMainFrame& frame, const qorl::PluginList& plugins, int firstId, const char* caption,
                     const char* kind) {
  if (plugins.empty()) {
    qorl::ui::showMessage(&frame, std::string("There is no ") + kind + " plugin.", caption);
    return;
  }
  const auto chosen =
      qorl::ui::askChoice(&frame, std::string("Choose the ") + kind + ":", caption, pluginNames(plugins));
  if (!chosen) return;
  wxCommandEvent event(wxEVT_MENU, firstId + static_cast<int>(*chosen));
  frame.pluginmenu(event);
}

}  // namespace

bool qorlMainFrame::confirmDiscard() {
  endDrag();
  if (!sprite || !modified()) return true;
  switch (askSaveChanges(documentName())) {
    case qorl::ui::SaveChanges::Save:
      return saveWithDialog();  // goes on only once saved
    case qorl::ui::SaveChanges::Discard:
      return true;
    case qorl::ui::SaveChanges::Cancel:
      break;
  }
  return false;
}

qorl::ui::SaveChanges qorlMainFrame::askSaveChanges(const std::string& name) {
  return qorl::ui::askSaveChanges(this, name);
}

void qorlMainFrame::saveAs(wxCommandEvent&) { saveWithDialog(); }

void qorlMainFrame::closeFile(wxCommandEvent&) {
  if (!sprite) return;
  stopAnim();
  if (confirmDiscard()) closeDocument();
}

void qorlMainFrame::importFile(wxCommandEvent&) {
  runChosenPlugin(*this, importplugins, qorl::ui::ID_PLUGIN_IMPORT_FIRST, "Import", "importer");
}

void qorlMainFrame::exportFile(wxCommandEvent&) {
  runChosenPlugin(*this, exportplugins, qorl::ui::ID_PLUGIN_EXPORT_FIRST, "Export", "exporter");
}

void qorlMainFrame::quit(wxCommandEvent&) { Close(false); }

void qorlMainFrame::closeWindow(wxCloseEvent& event) {
  bool decided = false;
  if (event.CanVeto()) {
    if (!confirmDiscard()) {
      event.Veto();
      return;
    }
    decided = true;
  }
  recoveryTimer_.Stop();
  event.Skip();  // the frame's own handling destroys it, whatever follows
  qorl::ui::runGuarded("recovery copy", [&] {
    if (!recovery_) return;
    // Unsaved work nobody decided about (the session ending, a forced close)
    // stays in the recovery copy, offered at the next start.
    if (!decided && sprite && modified() && history.depth() == 0)
      recovery_->write(*sprite, documentPath);
    else
      recovery_->remove();
  });
}
