// The Edit menu's structure commands. Each is one edit of the document
// model, then the control ranges it changes and a refresh of the lists and
// the view. With no document they do nothing; the subframe commands also do
// nothing while no subframe is chosen (the "Frame info" row, or a frame
// without subframes), as editing, dragging and image selection do.
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <algorithm>

#include "editor/mainframe.h"

namespace {

int animationCount(const qorl::Sprite& sprite) { return static_cast<int>(sprite.animations().size()); }

}  // namespace

void qorlMainFrame::refreshStructure() {
  updateLists();
  updateDisplay();
}

int qorlMainFrame::currentSubframeIndex() {
  qorl::Value* frame = currentFrame();
  if (!frame || currentParams < 1) return -1;
  const auto count = qorl::recordField(*frame, "subframes").asList().size();
  return static_cast<size_t>(currentParams) <= count ? currentParams - 1 : -1;
}

void qorlMainFrame::addAnim(wxCommandEvent&) {
  if (!sprite) return;
  sprite->addAnim();
  animspin->SetRange(1, animationCount(*sprite));
  refreshStructure();
}

void qorlMainFrame::copyAnim(wxCommandEvent&) {
  if (!sprite) return;
  sprite->copyAnim(currentAnimIndex());
  animspin->SetRange(1, animationCount(*sprite));
  refreshStructure();
}

// Deleting the last of several animations makes the one before it current;
// otherwise the number stays and names the animation that followed. The
// frame slider is left as it was.
void qorlMainFrame::delAnim(wxCommandEvent&) {
  if (!sprite) return;
  const int value = animspin->GetValue();
  sprite->deleteAnim(currentAnimIndex());
  const int n = animationCount(*sprite);
  animspin->SetRange(1, n);
  animspin->SetValue(std::min(value, n));
  refreshStructure();
}

// On the last animation nothing changes, not even a refresh.
void qorlMainFrame::switchAnim(wxCommandEvent&) {
  if (!sprite) return;
  if (sprite->switchAnimWithNext(currentAnimIndex())) refreshStructure();
}

void qorlMainFrame::reverseAnim(wxCommandEvent&) {
  if (!sprite) return;
  sprite->reverseDirections(currentAnimIndex());
  refreshStructure();
}

void qorlMainFrame::addFrame(wxCommandEvent&) {
  if (!sprite) return;
  sprite->addFrame(currentAnimIndex());
  setFrameRange(1, static_cast<int>(sprite->getNFrames(currentAnimIndex())));
  refreshStructure();
}

void qorlMainFrame::copyFrame(wxCommandEvent&) {
  if (!sprite) return;
  sprite->copyFrame(currentAnimIndex(), currentFrameIndex());
  setFrameRange(1, static_cast<int>(sprite->getNFrames(currentAnimIndex())));
  refreshStructure();
}

// As delAnim, for the frame slider.
void qorlMainFrame::delFrame(wxCommandEvent&) {
  if (!sprite) return;
  const int value = frameslider->GetValue();
  sprite->deleteFrame(currentAnimIndex(), currentFrameIndex());
  const int m = static_cast<int>(sprite->getNFrames(currentAnimIndex()));
  setFrameRange(1, m);
  frameslider->SetValue(std::min(value, m));
  refreshStructure();
}

void qorlMainFrame::addSubframe(wxCommandEvent&) {
  if (!sprite) return;
  sprite->addSubframe(currentAnimIndex(), currentFrameIndex());
  refreshStructure();
}

void qorlMainFrame::copySubframe(wxCommandEvent&) {
  const int s = currentSubframeIndex();
  if (!sprite || s < 0) return;
  sprite->copySubframe(currentAnimIndex(), currentFrameIndex(), s);
  refreshStructure();
}

void qorlMainFrame::delSubframe(wxCommandEvent&) {
  const int s = currentSubframeIndex();
  if (!sprite || s < 0) return;
  sprite->deleteSubframe(currentAnimIndex(), currentFrameIndex(), s);
  refreshStructure();
}

// One place towards the start of the frame (drawn one layer lower); the
// selection follows the moved subframe.
void qorlMainFrame::menuMoveForward(wxCommandEvent&) {
  const int s = currentSubframeIndex();
  if (!sprite || s < 1) return;
  sprite->swapSubframes(currentAnimIndex(), currentFrameIndex(), s, s - 1);
  moveSubframeSelection(currentParams, currentParams - 1);
}

// One place towards the end of the frame (drawn one layer higher).
void qorlMainFrame::menuMoveBackward(wxCommandEvent&) {
  const int s = currentSubframeIndex();
  if (!sprite || s < 0 || currentParams + 1 >= lsubframes->GetItemCount()) return;
  sprite->swapSubframes(currentAnimIndex(), currentFrameIndex(), s, s + 1);
  moveSubframeSelection(currentParams, currentParams + 1);
}

void qorlMainFrame::moveSubframeSelection(int from, int to) {
  currentParams = to;
  lsubframes->SetItemState(from, 0, wxLIST_STATE_SELECTED);
  lsubframes->SetItemState(to, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  update();
}
