// Crash recovery in the main window: the session keeps a copy of unsaved
// work on its schedule (the window's timer runs it); at start, the copies
// that ended editors left are offered.
#include <wx/datetime.h>
#include <wx/time.h>

#include "editor/dialogs.h"
#include "editor/handler_guard.h"
#include "editor/mainframe.h"
#include "format/recovery_store.h"
#include "pluginhost/plugin_call.h"

void qorlMainFrame::offerRecoveryAtStart() { offerRecovery_ = true; }

void qorlMainFrame::startUp() {
  if (offerRecovery_) qorl::ui::runGuarded("recovering unsaved work", [this] { offerRecovery(); });
  if (!startFile_.empty()) {
    const std::string path = std::move(startFile_);
    startFile_.clear();
    qorl::ui::runGuarded("Open", [&] {
      session.stopAnim();
      session.loadFile(path);
    });
  }
}

void qorlMainFrame::offerRecovery() {
  qorl::RecoveryStore* recovery = session.recovery();
  if (!recovery) return;
  for (qorl::RecoveryLeftover& leftover : recovery->leftovers()) {
    const wxString date = wxDateTime(static_cast<time_t>(leftover.savedAt())).Format("%Y-%m-%d %H:%M:%S");
    if (!qorl::ui::askYesNo(this, "Restore unsaved work from " + std::string(date.utf8_str()) + "?",
                            "qorl")) {
      leftover.discard();
      continue;
    }
    std::shared_ptr<qorl::Sprite> document;
    const bool read = qorl::ui::runGuarded(
        "reading the recovery copy", [&] { document = std::make_shared<qorl::Sprite>(leftover.read()); });
    if (!read) continue;  // kept: it may still be read some other way
    session.restoreRecovered(document, leftover.documentName(), wxGetLocalTimeMillis().GetValue());
    recovery->adopt(std::move(leftover));
    return;  // the other copies wait for the next start
  }
}
