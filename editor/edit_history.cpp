// Undo and redo in the main window: every change to the document runs as one
// step (runStep), Edit > Undo and Edit > Redo put a step back or forward,
// and the status bar and the two menu entries show where the history is.
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <stdexcept>

#include "editor/mainframe.h"
#include "render/drawing.h"

namespace {

constexpr int kDocumentField = 1;  // status bar field of the name and mark

}  // namespace

qorl::Sprite& qorlMainFrame::historySprite() {
  // Commands also run without a document; a step then records nothing,
  // unless the command brings one in (the history then starts with it).
  static qorl::Sprite none;
  return sprite ? *sprite : none;
}

void qorlMainFrame::beginStep(const std::string& label) { history.begin(historySprite(), label); }

void qorlMainFrame::endStep(bool keep) {
  if (keep) {
    history.end(historySprite());
  } else {
    const qorl::HistoryChange change = history.cancel(historySprite());
    if (change.done && sprite) showRestoredDocument(change.imagesChanged);
  }
  if (history.depth() == 0) refreshDocumentState();
}

void qorlMainFrame::runStep(const std::string& label, const std::function<void()>& body,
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

void qorlMainFrame::recordChanges(const std::string& label) {
  if (!sprite || !history.holdsDocument() || history.depth() > 0) return;
  if (history.record(*sprite, label)) refreshDocumentState();
}

bool qorlMainFrame::modified() {
  recordChanges("Change");
  return history.modified();
}

void qorlMainFrame::undo(wxCommandEvent&) {
  endDrag();
  if (!sprite) return;
  const qorl::HistoryChange change = history.undo(*sprite);
  if (change.done) showRestoredDocument(change.imagesChanged);
  refreshDocumentState();
}

void qorlMainFrame::redo(wxCommandEvent&) {
  endDrag();
  if (!sprite) return;
  const qorl::HistoryChange change = history.redo(*sprite);
  if (change.done) showRestoredDocument(change.imagesChanged);
  refreshDocumentState();
}

void qorlMainFrame::showRestoredDocument(bool imagesChanged) {
  if (imagesChanged) {
    if (!glcanvas->MakeCurrent())
      throw std::runtime_error("the view's OpenGL context cannot be made current");
    initDrawing(*sprite);
    updateImageDialog();
  }
  qorl::List& anims = sprite->animations();
  if (anims.empty()) return showNewDocument();
  const int a = std::clamp(currentAnimIndex(), 0, static_cast<int>(anims.size()) - 1);
  animspin->SetRange(1, static_cast<int>(anims.size()));
  animspin->SetValue(a + 1);
  const int frames = static_cast<int>(anims[a].asList().size());
  const int f = std::clamp(currentFrameIndex(), 0, std::max(frames, 1) - 1);
  setFrameRange(1, std::max(frames, 1));
  frameslider->SetValue(f + 1);
  // The subframe row shown before, when the frame still has it.
  const int row = currentParams;
  updateLists();
  if (row >= 0 && row != 1 && row < lsubframes->GetItemCount()) {
    lsubframes->SetItemState(1, 0, wxLIST_STATE_SELECTED);
    lsubframes->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    updateParams(row);
  }
  updateDisplay();
}

void qorlMainFrame::endDrag() {
  if (!dragStep_) return;
  dragStep_ = false;
  endStep(true);
}

std::string qorlMainFrame::documentName() const {
  if (documentPath.empty()) return "Untitled";
  return std::string(wxFileName(wxString(documentPath.c_str(), *wxConvFileName)).GetFullName().utf8_str());
}

void qorlMainFrame::refreshDocumentState() {
  if (GetStatusBar()) {
    wxString text;
    if (sprite) text = wxString::FromUTF8(documentName()) + (history.modified() ? " (modified)" : "");
    SetStatusText(text, kDocumentField);
    // The name field fits its text (up to most of the bar), so that a narrow
    // window still shows the modified mark; messages get the rest. The margin
    // covers the field's own padding and the size grip drawn over its end.
    wxStatusBar* bar = GetStatusBar();
    const int wanted = bar->GetTextExtent(text).x + bar->FromDIP(48);
    const int widths[] = {-1, std::min(wanted, std::max(bar->FromDIP(80), bar->GetClientSize().x * 3 / 5))};
    SetStatusWidths(2, widths);
  }
  if (menubar) {
    menubar->Enable(wxID_UNDO, history.canUndo());
    menubar->Enable(wxID_REDO, history.canRedo());
  }
  scheduleRecoveryCopy();
}
