// Where the user is, what the lists show, and the keys that step through frames.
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

// ---- position -----------------------------------------------------------------

void EditorSession::setAnimationNumber(int number) {
  // Every position setter changes pos_ and then tells the observer. None of them refreshes the
  // lists or the view: animationChosen, frameChosen and the structure commands do that afterwards.
  pos_.setAnimation(number);
  observer_.positionChanged();
}

void EditorSession::setAnimationRange(int first, int last) {
  pos_.setAnimationRange(first, last);
  observer_.positionChanged();
}

void EditorSession::setFrameNumber(int number) {
  pos_.setFrame(number);
  observer_.positionChanged();
}

void EditorSession::setFrameRange(int first, int last) {
  pos_.setFrameRange(first, last);
  observer_.positionChanged();
}

void EditorSession::animationChosen() {
  if (!doc_.document) return;
  // The frame range is rebuilt from the new animation's frame count, and the frame number goes
  // back to 1, before the view and the lists are refreshed.
  setFrameRange(1, lastFrameNumber(frameCount(*doc_.document, animIndex())));
  setFrameNumber(1);
  observer_.displayChanged();
  updateLists();
}

void EditorSession::frameChosen() {
  if (!doc_.document) return;
  observer_.displayChanged();
  updateLists();
}

// Gives null when there is no document, or when the 0-based animation or frame index falls outside
// the model's lists. Callers must handle null for an empty animation.
const Value* EditorSession::currentFrame() const {
  if (!doc_.document) return nullptr;
  const List& anims = std::as_const(*doc_.document).animations();
  const int a = animIndex();
  if (a < 0 || a >= static_cast<int>(anims.size())) return nullptr;
  const List& frames = anims[a].asList();
  const int f = frameIndex();
  if (f < 0 || f >= static_cast<int>(frames.size())) return nullptr;
  return &frames[f];
}

// One lookup serves both overloads; the non-const one only removes the const from the result of
// the const one.
Value* EditorSession::currentFrame() { return const_cast<Value*>(std::as_const(*this).currentFrame()); }

int EditorSession::currentSubframeIndex() const {
  const Value* frame = currentFrame();
  if (!frame || pos_.row < 1) return -1;
  // Row 0 is the frame's own info, and rows 1..n are subframes 0..n-1. For example, with two
  // subframes, row 2 gives index 1, while rows 3 and 0 give -1.
  return static_cast<size_t>(pos_.row) <= subframesOf(*frame).size() ? pos_.row - 1 : -1;
}

// Whenever a frame exists, this ends with the parameter list on row 1 (updateParams sets
// pos_.row). Any refresh of the lists therefore moves the selection there.
void EditorSession::updateLists() {
  if (!doc_.document) return;
  const Value* frame = currentFrame();
  lists_.showSubframes(frame);
  observer_.subframeListChanged();
  if (!frame) return;
  if (lists_.subframeRows.size() > 1) observer_.selectionMoved(-1, 1);
  updateParams(1);
}

void EditorSession::updateParams(int row) {
  pos_.row = row;
  lists_.showParams(currentFrame(), row);
  observer_.paramsChanged();
}

void EditorSession::update() {
  updateParams(pos_.row);
  observer_.displayChanged();
}

// The old row goes to the observer so that it can unmark it before the new row's parameters are
// shown.
void EditorSession::showRow(int row) {
  const int from = pos_.row;
  pos_.row = row;
  observer_.selectionMoved(from, row);
  updateParams(row);
}

void EditorSession::moveForward() {
  const int c = pos_.row;
  // Only moves to a row that exists in the subframe list. A row of -1 or less, or the last row,
  // stays where it is.
  if (c + 1 < 0 || c + 1 >= static_cast<int>(lists_.subframeRows.size())) return;
  showRow(c + 1);
}

void EditorSession::moveBackward() {
  const int c = pos_.row;
  // A row that is gone (the list was emptied) cannot be chosen either.
  if (c - 1 < 0 || c - 1 >= static_cast<int>(lists_.subframeRows.size())) return;
  showRow(c - 1);
}

void EditorSession::moveFront() {
  // Calls moveForward until the row stops changing. before starts one below the row so the loop
  // runs at least once. For example, with four rows from row 1, the row goes 2, then 3, then
  // stays, and the loop ends.
  for (int before = pos_.row - 1; before != pos_.row;) {
    before = pos_.row;
    moveForward();
  }
}

void EditorSession::moveBack() {
  for (int before = pos_.row - 1; before != pos_.row;) {
    before = pos_.row;
    moveBackward();
  }
}

// ---- keys of the view and lists -------------------------------------------------

void EditorSession::goToFrame(int number) {
  // Any frame change first closes a running key-move undo step. It does nothing without a document
  // or with an empty animation.
  endKeyStep();
  if (!doc_.document || frameCount(*doc_.document, animIndex()) < 1) return;
  setFrameNumber(number);
  frameChosen();
}

void EditorSession::previousFrame() {
  const int frames = doc_.document ? frameCount(*doc_.document, animIndex()) : 0;
  // Wraps around: from frame 1 it goes to the last frame. With 5 frames, previousFrame on frame 1
  // shows frame 5.
  goToFrame(pos_.frame > 1 ? pos_.frame - 1 : frames);
}

// Wraps against pos_.frameMax, the upper end of the frame range, rather than the model's frame
// count.
void EditorSession::nextFrame() { goToFrame(pos_.frame < pos_.frameMax ? pos_.frame + 1 : 1); }
void EditorSession::firstFrame() { goToFrame(1); }
void EditorSession::lastFrame() { goToFrame(doc_.document ? frameCount(*doc_.document, animIndex()) : 0); }

// A move starts from the values as the parameter list shows them, as a drag
// step does: a subframe whose position is not whole numbers stays.

}  // namespace qorl
