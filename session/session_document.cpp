// The document, its file, its undo steps and the copies of unsaved work.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "format/recovery_store.h"
#include "format/sprite_file.h"
#include "model/frame_timing.h"
#include "model/inbetweens.h"
#include "session/editor_session.h"
#include "session/param_format.h"
#include "session/session_detail.h"

namespace qorl {

using namespace session_detail;

// ---- the document -----------------------------------------------------------

std::string EditorSession::documentName() const { return doc_.name(); }

void EditorSession::release(Sprite& document) { observer_.releaseDrawing(document); }

bool EditorSession::setDocument(std::shared_ptr<Sprite> document, const std::function<bool()>& mayReplace) {
  return installDocument(std::move(document), mayReplace, nullptr);
}

bool EditorSession::installDocument(std::shared_ptr<Sprite> document, const std::function<bool()>& mayReplace,
                                    const std::string* file) {
  document->validate();
  closeHeldSteps();
  // Textures first: a document whose images cannot become textures is never
  // shown, and the current one stays with its textures and position.
  try {
    observer_.prepareDrawing(*document);
    if (mayReplace && !mayReplace()) {
      release(*document);
      return false;
    }
  } catch (...) {
    release(*document);
    throw;
  }
  std::shared_ptr<Sprite> replaced;
  if (doc_.document != document) replaced = std::move(doc_.document);
  doc_.document = std::move(document);
  showNewDocument();
  // A document taking the place of none has no file behind it. One taking
  // the place of another (an importer's result, a plugin's assignment) is a
  // change to the document the editor holds: the step around it records it.
  DocumentHistory::Steps replacedSteps;
  if (file) {
    // Another document read from a file: the old one's steps and recovery
    // copy go with it.
    // The reader bounds a file's nesting: its first snapshot cannot fail, and
    // waits for the first change.
    replacedSteps = doc_.history.reset(*doc_.document, true, true);
    doc_.path = *file;
  } else if (!doc_.history.holdsDocument()) {
    doc_.history.reset(*doc_.document, false);
    doc_.path.clear();
  }
  documentStateChanged();
  if (replaced) retire(std::move(replaced), std::move(replacedSteps));
  return true;
}

// The replaced document's textures and memory are freed once the new one is
// shown: for thousands of images that is a good part of an Open. Should the
// document have become current again meanwhile, its textures are its own.
void EditorSession::retire(std::shared_ptr<Sprite> document, DocumentHistory::Steps steps) {
  auto held = std::make_shared<std::pair<std::shared_ptr<Sprite>, DocumentHistory::Steps>>(
      std::move(document), std::move(steps));
  observer_.runSoon([this, held] {
    if (held->first != doc_.document) release(*held->first);
    held->first.reset();
    held->second.clear();
  });
}

void EditorSession::initSprite() {
  if (!doc_.document) return;
  try {
    observer_.prepareDrawing(*doc_.document);
  } catch (...) {
    // The document is current already; rather than let the controls
    // describe a document that cannot be shown, drop it.
    closeDocument();
    throw;
  }
  showNewDocument();
}

void EditorSession::closeFile() {
  if (!doc_.document) return;
  stopAnim();
  if (confirmDiscard()) closeDocument();
}

void EditorSession::closeDocument() {
  if (!doc_.document) return;
  closeHeldSteps();
  release(*doc_.document);
  doc_.document.reset();
  showNoDocument();
  observer_.imagesChanged();
  doc_.history.clear();
  doc_.path.clear();
  documentStateChanged();
}

void EditorSession::openFile(const std::string& path) {
  installDocument(std::make_shared<Sprite>(readSpriteFile(path)), {}, &path);
}

void EditorSession::loadFile(const std::string& path) {
  if (confirmDiscard()) openFile(path);
}

bool EditorSession::saveFile(const std::string& path) {
  if (!doc_.document) return false;
  closeHeldSteps();
  writeSpriteFile(*doc_.document, path);
  doc_.path = path;
  if (doc_.history.holdsDocument()) doc_.history.markSaved(*doc_.document);
  documentStateChanged();
  return true;
}

void EditorSession::open() {
  stopAnim();
  if (!confirmDiscard()) return;
  std::string path;
  if (observer_.askOpenPath(path)) openFile(path);
}

bool EditorSession::save() {
  // Without a document there is nothing to write: a file holding a null
  // value would only be refused by Open later.
  if (!doc_.document) return false;
  std::string path;
  return observer_.askSavePath(path) && saveFile(path);
}

bool EditorSession::confirmDiscard() {
  closeHeldSteps();
  if (!doc_.document || !modified()) return true;
  switch (observer_.askSaveChanges(documentName())) {
    case SaveChanges::Save:
      return save();  // goes on only once saved
    case SaveChanges::Discard:
      return true;
    case SaveChanges::Cancel:
      break;
  }
  return false;
}

void EditorSession::restoreRecovered(std::shared_ptr<Sprite> document, const std::string& name,
                                     long long now) {
  setDocument(std::move(document));
  doc_.history.reset(*doc_.document, false);  // differs from every file: modified
  doc_.path = name;
  doc_.recoveryState = doc_.history.stateId();
  doc_.lastRecoveryWrite = now;
  documentStateChanged();
}

void EditorSession::showNewDocument() {
  // Read through the constant face: showing a document is no change to it.
  const Sprite& shown = *doc_.document;
  if (shown.animations().empty()) doc_.document->addAnim();
  setFrameRange(1, lastFrameNumber(frameCount(shown, 0)));
  setFrameNumber(1);
  setAnimationRange(1, static_cast<int>(shown.animations().size()));
  setAnimationNumber(1);
  updateLists();
  observer_.displayChanged();
  observer_.imagesChanged();
  observer_.documentShown();
}

void EditorSession::showNoDocument() {
  stopAnim();
  setFrameRange(0, 0);
  setFrameNumber(0);
  setAnimationRange(0, 0);
  setAnimationNumber(0);
  lists_.subframeRows.clear();
  observer_.subframeListChanged();
  lists_.paramTexts.clear();
  lists_.paramDescriptions.clear();
  pos_.row = -1;
  observer_.paramsChanged();
  observer_.displayChanged();
}

void EditorSession::documentStateChanged() { observer_.documentStateChanged(); }

// ---- undo steps -------------------------------------------------------------

Sprite& EditorSession::historySprite() {
  // Commands also run without a document; a step then records nothing,
  // unless the command brings one in (the history then starts with it).
  static Sprite none;
  return doc_.document ? *doc_.document : none;
}

void EditorSession::beginStep(const std::string& label) {
  endKeyStep();  // a run of key moves ends where another command starts
  doc_.history.begin(historySprite(), label);
}

void EditorSession::closeHeldSteps() {
  endDrag();
  endKeyStep();
}

void EditorSession::endStep(bool keep) {
  if (keep) {
    doc_.history.end(historySprite());
  } else {
    const HistoryChange change = doc_.history.cancel(historySprite());
    if (change.done && doc_.document) showRestored(change.imagesChanged);
  }
  if (doc_.history.depth() == 0) documentStateChanged();
}

void EditorSession::runStep(const std::string& label, const std::function<void()>& body,
                            bool rollBackOnError) {
  beginStep(label);
  try {
    body();
  } catch (...) {
    endStep(!rollBackOnError);
    throw;
  }
  endStep(true);
}

void EditorSession::recordChanges(const std::string& label) {
  endKeyStep();
  if (!doc_.document || !doc_.history.holdsDocument() || doc_.history.depth() > 0) return;
  if (doc_.history.record(*doc_.document, label)) documentStateChanged();
}

bool EditorSession::modified() {
  recordChanges("Change");
  return doc_.history.modified();
}

void EditorSession::undo() {
  closeHeldSteps();
  if (!doc_.document) return;
  const HistoryChange change = doc_.history.undo(*doc_.document);
  if (change.done) showRestored(change.imagesChanged);
  documentStateChanged();
}

void EditorSession::redo() {
  closeHeldSteps();
  if (!doc_.document) return;
  const HistoryChange change = doc_.history.redo(*doc_.document);
  if (change.done) showRestored(change.imagesChanged);
  documentStateChanged();
}

// After undo, redo or a roll-back: the current animation, frame and row
// stay where they still exist.
void EditorSession::showRestored(bool imagesChanged) {
  if (imagesChanged) observer_.prepareDrawing(*doc_.document);
  const List& anims = std::as_const(*doc_.document).animations();
  // Set-up rebuilds the image list itself: once, not twice.
  if (anims.empty()) return showNewDocument();
  if (imagesChanged) observer_.imagesChanged();
  const int a = std::clamp(animIndex(), 0, static_cast<int>(anims.size()) - 1);
  setAnimationRange(1, static_cast<int>(anims.size()));
  setAnimationNumber(a + 1);
  const int frames = static_cast<int>(anims[a].asList().size());
  const int f = std::clamp(frameIndex(), 0, lastFrameNumber(frames) - 1);
  setFrameRange(1, lastFrameNumber(frames));
  setFrameNumber(f + 1);
  const int row = pos_.row;
  updateLists();
  if (row >= 0 && row != 1 && row < static_cast<int>(lists_.subframeRows.size())) {
    observer_.selectionMoved(1, row);
    updateParams(row);
  }
  observer_.displayChanged();
}

// ---- recovery copy -----------------------------------------------------------
// While the document has unsaved changes a copy of it is kept: the first a
// second after the first change, then at most every 30 seconds.

std::optional<long long> EditorSession::recoveryDue(long long now) {
  if (!doc_.recovery) return std::nullopt;
  if (!doc_.document || !doc_.history.modified()) {
    doc_.recoveryState = 0;
    if (doc_.recovery->hasCopy()) doc_.recovery->remove();
    return std::nullopt;
  }
  if (doc_.history.stateId() == doc_.recoveryState) return std::nullopt;
  if (doc_.lastRecoveryWrite == 0) return kFirstRecoveryDelayMs;
  return std::max(kFirstRecoveryDelayMs, kRecoveryIntervalMs - (now - doc_.lastRecoveryWrite));
}

std::optional<long long> EditorSession::writeRecoveryCopy(long long now) {
  if (!doc_.recovery) return std::nullopt;
  // In the middle of a step (a plugin's dialog is open): later.
  if (doc_.history.depth() > 0) return kFirstRecoveryDelayMs;
  if (!doc_.document || !modified() || doc_.history.stateId() == doc_.recoveryState) return recoveryDue(now);
  // Whatever happens, this state is not tried again: a failing write is
  // reported once, not every 30 seconds.
  doc_.recoveryState = doc_.history.stateId();
  doc_.lastRecoveryWrite = now;
  doc_.recovery->write(*doc_.document, doc_.path);
  return std::nullopt;
}

void EditorSession::closeRecovery(bool decided) {
  if (!doc_.recovery) return;
  // Unsaved work nobody decided about (the session ending, a forced close)
  // stays in the recovery copy, offered at the next start.
  if (!decided && doc_.document && modified() && doc_.history.depth() == 0)
    doc_.recovery->write(*doc_.document, doc_.path);
  else
    doc_.recovery->remove();
}

}  // namespace qorl
