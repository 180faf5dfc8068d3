// Crash recovery in the main window: while the document has unsaved
// changes a copy of it is kept (the first one a second after the first
// change, then at most every 30 seconds), removed once the changes are
// saved or thrown away; at start, copies that ended editors left are offered.
#include <wx/datetime.h>
#include <wx/time.h>

#include <algorithm>

#include "editor/dialogs.h"
#include "editor/handler_guard.h"
#include "editor/mainframe.h"
#include "format/recovery_store.h"
#include "pluginhost/plugin_call.h"

namespace {

constexpr long long kRecoveryIntervalMs = 30000;
constexpr long long kFirstCopyDelayMs = 1000;

long long nowMs() { return wxGetLocalTimeMillis().GetValue(); }

}  // namespace

void qorlMainFrame::scheduleRecoveryCopy() {
  if (!recovery_) return;
  if (!sprite || !history.modified()) {
    recoveryTimer_.Stop();
    recoveryState_ = 0;
    if (recovery_->hasCopy()) recovery_->remove();
    return;
  }
  if (history.stateId() == recoveryState_ || recoveryTimer_.IsRunning()) return;
  const long long wait =
      lastRecoveryWrite_ == 0
          ? kFirstCopyDelayMs
          : std::max(kFirstCopyDelayMs, kRecoveryIntervalMs - (nowMs() - lastRecoveryWrite_));
  recoveryTimer_.StartOnce(static_cast<int>(wait));
}

void qorlMainFrame::updateRecoveryCopy() {
  if (!recovery_) return;
  if (history.depth() > 0) {
    // In the middle of a step (a plugin's dialog is open): later.
    recoveryTimer_.StartOnce(static_cast<int>(kFirstCopyDelayMs));
    return;
  }
  if (!sprite || !modified() || history.stateId() == recoveryState_) return scheduleRecoveryCopy();
  // Whatever happens, this state is not tried again: a failing write is
  // reported once, not every 30 seconds.
  recoveryState_ = history.stateId();
  lastRecoveryWrite_ = nowMs();
  recovery_->write(*sprite, documentPath);
}

void qorlMainFrame::offerRecoveryAtStart() { offerRecovery_ = true; }

void qorlMainFrame::startUp() {
  if (offerRecovery_) qorl::ui::runGuarded("recovering unsaved work", [this] { offerRecovery(); });
  if (!startFile_.empty()) {
    const std::string path = std::move(startFile_);
    startFile_.clear();
    qorl::ui::runGuarded("Open", [&] {
      stopAnim();
      loadFile(path);
    });
  }
}

void qorlMainFrame::offerRecovery() {
  for (qorl::RecoveryLeftover& leftover : recovery_->leftovers()) {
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
    setDocument(document);
    history.reset(*sprite, false);  // differs from every file: modified
    documentPath = leftover.documentName();
    recovery_->adopt(std::move(leftover));
    recoveryState_ = history.stateId();
    lastRecoveryWrite_ = nowMs();
    refreshDocumentState();
    return;  // the other copies wait for the next start
  }
}
