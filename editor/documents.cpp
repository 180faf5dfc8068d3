// Documents and playback: the toolbar commands, Open and Save, the playback
// timer and the two navigation controls.
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <stdexcept>

#include "editor/actions.h"
#include "editor/dialogs.h"
#include "editor/mainframe.h"
#include "format/sprite_file.h"
#include "render/drawing.h"

namespace {

constexpr int kPlaybackPeriodMs = 100;
constexpr const char* kSpriteWildcard = "Sprite files (*.sprite)|*.sprite";

int frameCount(const qorl::Sprite& sprite, int animIndex) {
  const qorl::List& anims = sprite.animations();
  if (animIndex < 0 || animIndex >= static_cast<int>(anims.size())) return 0;
  return static_cast<int>(anims[animIndex].asList().size());
}

// An animation without frames still gets the range 1..1: the controls then
// name frame 1, which does not exist, and drawing and lists show nothing.
int lastFrameNumber(int frames) { return std::max(frames, 1); }

}  // namespace

void qorlMainFrame::toolbarevent(wxCommandEvent& event) {
  using namespace qorl::ui;
  switch (event.GetId()) {
    case ID_OPEN:
      openWithDialog();
      break;
    case ID_SAVE:
      saveWithDialog();
      break;
    case ID_PLAY:
    case ID_PLAY_LOOP:
      if (animating || !sprite) return;
      frameslider->SetValue(1);
      updateDisplay();
      updateLists();
      timer.Start(kPlaybackPeriodMs, wxTIMER_CONTINUOUS);
      loop = event.GetId() == ID_PLAY_LOOP;
      animating = true;
      break;
    case ID_STOP:
      if (sprite) stopAnim();
      break;
    default:
      break;
  }
}

// Answered from qorl.queue_dialog_answers while answers are queued.
bool qorlMainFrame::askOpenPath(std::string& path) {
  const auto chosen = qorl::ui::askOpenPaths(this, "Choose a sprite file", kSpriteWildcard, false);
  if (!chosen) return false;
  path = chosen->front();
  return true;
}

bool qorlMainFrame::askSavePath(std::string& path) {
  const auto chosen = qorl::ui::askSavePath(this, "Save to an act file", kSpriteWildcard, "");
  if (!chosen) return false;
  path = *chosen;
  return true;
}

void qorlMainFrame::openWithDialog() {
  stopAnim();
  if (!confirmDiscard()) return;
  std::string path;
  if (askOpenPath(path)) openDocument(path);
}

void qorlMainFrame::openAtStart(const std::string& filename) { startFile_ = filename; }

bool qorlMainFrame::saveWithDialog() {
  // Without a document there is nothing to write: a file holding a null
  // value would only be refused by Open later.
  if (!sprite) return false;
  std::string path;
  return askSavePath(path) && saveFile(path);
}

void qorlMainFrame::loadFile(const std::string& filename) {
  if (confirmDiscard()) openDocument(filename);
}

void qorlMainFrame::openDocument(const std::string& filename) {
  auto document = std::make_shared<qorl::Sprite>(qorl::readSpriteFile(filename));
  setDocument(std::move(document));
  // Another document: the old one's steps and recovery copy go with it.
  history.reset(*sprite);
  documentPath = filename;
  refreshDocumentState();
}

bool qorlMainFrame::saveFile(const std::string& filename) {
  if (!sprite) return false;
  qorl::writeSpriteFile(*sprite, filename);
  documentPath = filename;
  if (history.holdsDocument()) history.markSaved(*sprite);
  refreshDocumentState();
  return true;
}

bool qorlMainFrame::setDocument(std::shared_ptr<qorl::Sprite> document,
                                const std::function<bool()>& mayReplace) {
  document->validate();
  if (!glcanvas->MakeCurrent()) throw std::runtime_error("the view's OpenGL context cannot be made current");
  // Textures first: a document whose images cannot become textures is never
  // shown, and the current one stays with its textures and controls.
  try {
    initDrawing(*document);
    if (mayReplace && !mayReplace()) {
      if (glcanvas->MakeCurrent()) releaseDrawing(*document);
      return false;
    }
  } catch (...) {
    releaseDrawing(*document);
    throw;
  }
  glcanvas->MakeCurrent();  // again: a question may have been shown meanwhile
  if (sprite && sprite != document) releaseDrawing(*sprite);
  sprite = std::move(document);
  showNewDocument();
  // A document taking the place of none has no file behind it. One taking
  // the place of another (an importer's result, a plugin's assignment) is a
  // change to the document the window holds: the step around it records it.
  if (!history.holdsDocument()) {
    history.reset(*sprite, false);
    documentPath.clear();
  }
  refreshDocumentState();
  return true;
}

void qorlMainFrame::closeDocument() {
  if (!sprite) return;
  if (glcanvas->MakeCurrent()) releaseDrawing(*sprite);
  sprite.reset();
  showNoDocument();
  updateImageDialog();
  history.clear();
  documentPath.clear();
  refreshDocumentState();
}

void qorlMainFrame::initSprite() {
  if (!sprite) return;
  if (!glcanvas->MakeCurrent()) throw std::runtime_error("the view's OpenGL context cannot be made current");
  try {
    initDrawing(*sprite);
  } catch (...) {
    // The document was already made current by the caller; rather than let
    // the controls describe a document that cannot be shown, drop it.
    closeDocument();
    throw;
  }
  showNewDocument();
}

void qorlMainFrame::showNewDocument() {
  qorl::List& anims = sprite->animations();
  if (anims.empty()) sprite->addAnim();
  setFrameRange(1, lastFrameNumber(frameCount(*sprite, 0)));
  frameslider->SetValue(1);
  animspin->SetRange(1, static_cast<int>(anims.size()));
  animspin->SetValue(1);
  updateLists();
  updateDisplay();
  updateImageDialog();
  // The document is shown there: bring the display window back if it was
  // closed or minimised (without taking it in front of the main window).
  showDisplayWindow(false);
}

void qorlMainFrame::showNoDocument() {
  stopAnim();
  setFrameRange(0, 0);
  frameslider->SetValue(0);
  animspin->SetRange(0, 0);
  animspin->SetValue(0);
  lsubframes->DeleteAllItems();
  lparams->DeleteAllItems();
  currentParams = -1;
  updateDisplay();
}

void qorlMainFrame::stopAnim() {
  timer.Stop();
  updateDisplay();
  updateLists();
  animating = false;
}

void qorlMainFrame::Notify(wxTimerEvent& /*event*/) {
  if (!sprite) {
    timer.Stop();
    animating = false;
    return;
  }
  const int frames = frameCount(*sprite, currentAnimIndex());
  const int f = frameslider->GetValue();
  if (f >= frames) {
    if (loop) {
      frameslider->SetValue(1);
    } else {
      animating = false;
      timer.Stop();
    }
  } else {
    frameslider->SetValue(f + 1);
  }
  updateDisplay();
  updateLists();
}

void qorlMainFrame::animspinevent(wxSpinEvent& /*event*/) {
  if (!sprite) return;
  setFrameRange(1, lastFrameNumber(frameCount(*sprite, currentAnimIndex())));
  frameslider->SetValue(1);
  updateDisplay();
  updateLists();
}

void qorlMainFrame::frameslidevent(wxScrollEvent& /*event*/) {
  if (!sprite) return;
  updateDisplay();
  updateLists();
}
