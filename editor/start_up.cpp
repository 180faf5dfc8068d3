// Crash recovery at start: the session keeps a copy of unsaved work on its
// schedule (the window's timer runs it); at start, the copies that ended
// editors left are offered, before the file named on the command line opens.
#include "editor/start_up.h"

#include <wx/datetime.h>
#include <wx/time.h>

#include "editor/dialogs.h"
#include "editor/handler_guard.h"
#include "editor/mainframe.h"
#include "format/recovery_store.h"
#include "session/editor_session.h"

namespace qorl::editor {

void StartUpWork::run() {
  if (offerRecovery_) runGuarded("recovering unsaved work", [this] { offerRecoveryNow(); });
  if (!file_.empty()) {
    const std::string path = std::move(file_);
    file_.clear();
    runGuarded("Open", [&] {
      session_.stopAnim();
      session_.loadFile(path);
    });
  }
}

void StartUpWork::offerRecoveryNow() {
  RecoveryStore* recovery = session_.recovery();
  if (!recovery) return;
  for (RecoveryLeftover& leftover : recovery->leftovers()) {
    const wxString date = wxDateTime(static_cast<time_t>(leftover.savedAt())).Format("%Y-%m-%d %H:%M:%S");
    if (!askYesNo(&parent_, "Restore unsaved work from " + std::string(date.utf8_str()) + "?", "qorl")) {
      leftover.discard();
      continue;
    }
    std::shared_ptr<Sprite> document;
    const bool read = runGuarded("reading the recovery copy",
                                 [&] { document = std::make_shared<Sprite>(leftover.read()); });
    if (!read) continue;  // kept: it may still be read some other way
    session_.restoreRecovered(document, leftover.documentName(), wxGetLocalTimeMillis().GetValue());
    recovery->adopt(std::move(leftover));
    return;  // the other copies wait for the next start
  }
}

}  // namespace qorl::editor

// ---- the main window's entry point -------------------------------------------

void qorlMainFrame::offerRecoveryAtStart() { startUp_.offerRecovery(); }
