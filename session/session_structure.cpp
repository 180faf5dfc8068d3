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

// ---- structure commands -------------------------------------------------------
// Each is one edit of the model, then the ranges it changes and a refresh
// of the lists and the view. The subframe commands do nothing while no
// subframe is chosen ("Frame info", or a frame without subframes), as
// editing, dragging and image selection do.

void EditorSession::refreshStructure() {
  updateLists();
  observer_.displayChanged();
}

namespace {
int animationCount(const Sprite& sprite) { return static_cast<int>(sprite.animations().size()); }
}  // namespace

void EditorSession::addAnim() {
  if (!doc_.document) return;
  doc_.document->addAnim();
  setAnimationRange(1, animationCount(*doc_.document));
  refreshStructure();
}

void EditorSession::copyAnim() {
  if (!doc_.document) return;
  doc_.document->copyAnim(animIndex());
  setAnimationRange(1, animationCount(*doc_.document));
  refreshStructure();
}

// Deleting the last of several animations makes the one before it current;
// otherwise the number stays and names the animation that followed. The
// frame range and number are left as they were.
void EditorSession::delAnim() {
  if (!doc_.document) return;
  const int number = pos_.anim;
  doc_.document->deleteAnim(animIndex());
  const int n = animationCount(*doc_.document);
  setAnimationRange(1, n);
  setAnimationNumber(std::min(number, n));
  refreshStructure();
}

// On the last animation nothing changes, not even a refresh.
void EditorSession::switchAnim() {
  if (!doc_.document) return;
  if (doc_.document->switchAnimWithNext(animIndex())) refreshStructure();
}

void EditorSession::reverseAnim() {
  if (!doc_.document) return;
  doc_.document->reverseDirections(animIndex());
  refreshStructure();
}

void EditorSession::addFrame() {
  if (!doc_.document) return;
  doc_.document->addFrame(animIndex());
  setFrameRange(1, static_cast<int>(doc_.document->getNFrames(animIndex())));
  refreshStructure();
}

void EditorSession::copyFrame() {
  if (!doc_.document) return;
  doc_.document->copyFrame(animIndex(), frameIndex());
  setFrameRange(1, static_cast<int>(doc_.document->getNFrames(animIndex())));
  refreshStructure();
}

// As delAnim, for the frame.
void EditorSession::delFrame() {
  if (!doc_.document) return;
  const int number = pos_.frame;
  doc_.document->deleteFrame(animIndex(), frameIndex());
  const int m = static_cast<int>(doc_.document->getNFrames(animIndex()));
  setFrameRange(1, m);
  setFrameNumber(std::min(number, m));
  refreshStructure();
}

bool EditorSession::hasNextFrame() const {
  return doc_.document && pos_.frame >= 1 &&
         pos_.frame < static_cast<int>(doc_.document->getNFrames(animIndex()));
}

void EditorSession::insertInbetweens(int count, const std::string& easing) {
  if (!hasNextFrame())
    throw std::invalid_argument("in-betweens go between the current frame and the next one, and frame " +
                                std::to_string(pos_.frame) + " is the last");
  List& frames = doc_.document->animations()[animIndex()].asList();
  List made = inbetweenFrames(frames[frameIndex()], frames[frameIndex() + 1], count, easingNamed(easing));
  frames.insert(frames.begin() + frameIndex() + 1, std::make_move_iterator(made.begin()),
                std::make_move_iterator(made.end()));
  setFrameRange(1, static_cast<int>(frames.size()));
  refreshStructure();
}

void EditorSession::addSubframe() {
  if (!doc_.document) return;
  doc_.document->addSubframe(animIndex(), frameIndex());
  refreshStructure();
}

void EditorSession::copySubframe() {
  const int s = currentSubframeIndex();
  if (!doc_.document || s < 0) return;
  doc_.document->copySubframe(animIndex(), frameIndex(), s);
  refreshStructure();
}

void EditorSession::delSubframe() {
  const int s = currentSubframeIndex();
  if (!doc_.document || s < 0) return;
  doc_.document->deleteSubframe(animIndex(), frameIndex(), s);
  refreshStructure();
}

// One place towards the start of the frame (drawn one layer lower); the
// selection follows the moved subframe.
void EditorSession::menuMoveForward() {
  const int s = currentSubframeIndex();
  if (!doc_.document || s < 1) return;
  doc_.document->swapSubframes(animIndex(), frameIndex(), s, s - 1);
  showRow(pos_.row - 1);
  observer_.displayChanged();
}

// One place towards the end of the frame (drawn one layer higher).
void EditorSession::menuMoveBackward() {
  const int s = currentSubframeIndex();
  if (!doc_.document || s < 0 || pos_.row + 1 >= static_cast<int>(lists_.subframeRows.size())) return;
  doc_.document->swapSubframes(animIndex(), frameIndex(), s, s + 1);
  showRow(pos_.row + 1);
  observer_.displayChanged();
}

}  // namespace qorl
