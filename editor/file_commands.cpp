// The File menu's handlers beyond Open and Save, forwarding into the
// registry, and closing the main window, which asks before unsaved changes
// are thrown away.
#include <wx/event.h>

#include "editor/handler_guard.h"
#include "editor/mainframe.h"

void qorlMainFrame::saveAs(wxCommandEvent&) { runCommand("saveAs"); }
void qorlMainFrame::closeFile(wxCommandEvent&) { runCommand("closeFile"); }
void qorlMainFrame::importFile(wxCommandEvent&) { runCommand("importFile"); }
void qorlMainFrame::exportFile(wxCommandEvent&) { runCommand("exportFile"); }
void qorlMainFrame::quit(wxCommandEvent&) { runCommand("quit"); }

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
  qorl::editor::runGuarded("saving the settings", [&] { storeWindowPlaces(); });
  event.Skip();  // the frame's own handling destroys it, whatever follows
  qorl::editor::runGuarded("recovery copy", [&] { session.closeRecovery(decided); });
}
