// Values as the lists edit them, drags on the view and runs of key moves.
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

// ---- values ---------------------------------------------------------------------

// The frame's values must stay numbers: the drawing and the file writer
// rely on it.
void EditorSession::setExtraX(const Value& value) {
  // With no document the call is silently ignored. With a document but no current frame, it
  // throws. The type check comes first.
  if (!doc_.document) return;
  if (!value.isNumber()) throw std::invalid_argument("extraX must be a number");
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  recordField(*frame, "extraX") = value;
}

void EditorSession::setExtraY(const Value& value) {
  if (!doc_.document) return;
  if (!value.isNumber()) throw std::invalid_argument("extraY must be a number");
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  recordField(*frame, "extraY") = value;
}

// Only the subframe's own eleven fields, and only numbers: a new key or a
// value of another type would give a record that the drawing and the file
// reader refuse.
void EditorSession::setSubValue(const std::string& name, const Value& value, int64_t subframe) {
  // Checks run in order: the field name, then the value's type, then the current frame, then the
  // 0-based subframe index. Nothing is written unless all four pass.
  if (!doc_.document) return;
  if (!isSubframeKey(name)) throw std::invalid_argument("'" + name + "' is not a subframe field");
  if (!value.isNumber()) throw std::invalid_argument("subframe field '" + name + "' must be a number");
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  List& subframes = recordField(*frame, "subframes").asList();
  if (subframe < 0 || static_cast<uint64_t>(subframe) >= subframes.size())
    throw std::out_of_range("subframe index " + std::to_string(subframe) + " out of range");
  recordField(subframes[subframe], name.c_str()) = value;
}

bool EditorSession::editParam(long row, const std::string& text) {
  // Returns true only when a value was stored. A negative current row, or a row outside the shown
  // parameter texts, is refused.
  if (!doc_.document || pos_.row < 0) return false;
  if (row < 0 || row >= static_cast<long>(lists_.paramTexts.size())) return false;
  // On the frame-info row only the duration row is editable, and only when the text parses to a
  // value to store.
  if (pos_.row == 0) {
    if (row != kFrameDurationRow) return false;
    const ParamEdit duration = parseDurationEdit(text);
    if (duration.action != ParamEdit::Action::Store) return false;
    runStep(std::string("Edit ") + kFrameDurationDescription, [&] { setDuration(duration.value.asInt()); });
    return true;
  }
  const ParamEdit edit = parseSubframeEdit(row, text);
  // Only a veto refuses the edit. Any other action that does not store still runs a step whose
  // update() re-shows the list's values. The edit then returns false.
  if (edit.action == ParamEdit::Action::Veto) return false;
  const bool store = edit.action == ParamEdit::Action::Store;
  // row indexes kSubframeParamRows. The subframe is pos_.row - 1, as in currentSubframeIndex.
  const ParamRow& param = kSubframeParamRows[row];
  runStep(std::string("Edit ") + param.description, [&] {
    if (store) setSubValue(param.key, edit.value, pos_.row - 1);
    update();
  });
  return store;
}

void EditorSession::setDuration(int64_t milliseconds) {
  if (!doc_.document) return;
  // The range check comes before the frame lookup, so a bad duration throws even when there is no
  // current frame.
  if (milliseconds < kMinFrameDurationMs || milliseconds > kMaxFrameDurationMs)
    throw std::invalid_argument("a frame's duration is 1 to 65535 ms, not " + std::to_string(milliseconds));
  Value* frame = currentFrame();
  if (!frame) throw std::out_of_range("no current frame");
  setFrameDuration(*frame, milliseconds);
  update();
}

void EditorSession::setAllDurations(int64_t milliseconds) {
  if (!doc_.document) return;
  if (milliseconds < kMinFrameDurationMs || milliseconds > kMaxFrameDurationMs)
    throw std::invalid_argument("a frame's duration is 1 to 65535 ms, not " + std::to_string(milliseconds));
  // After the duration check, a current animation index outside the model's list is skipped
  // silently rather than thrown.
  const int a = animIndex();
  if (a < 0 || a >= static_cast<int>(doc_.document->animations().size())) return;
  for (Value& frame : doc_.document->animations()[a].asList()) setFrameDuration(frame, milliseconds);
  update();
}

// One undo step, as a parameter edit is.
void EditorSession::imageSelect(int64_t index) {
  runStep("Select image", [&] {
    // With no subframe chosen, the step still runs and refreshes the parameter list, but changes
    // no value.
    if (currentSubframeIndex() >= 0) setSubValue("imageNum", Value(index), pos_.row - 1);
    update();
  });
}

// A drag, from the button's press to its release, is one undo step however
// many motion events it takes.
void EditorSession::mouseDown(int x, int y) {
  // The point is stored even without a document, so that the next motion's delta is measured from
  // this press.
  gestures_.mx = x;
  gestures_.my = y;
  closeHeldSteps();  // a release the view never saw, a run of key moves
  if (!doc_.document) return;
  beginStep("Drag");
  gestures_.dragStep = true;
}

void EditorSession::mouseUp() { endDrag(); }

void EditorSession::endDrag() {
  // Safe to call repeatedly: only the first call after mouseDown ends the step.
  if (!gestures_.dragStep) return;
  gestures_.dragStep = false;
  endStep(true);
}

// Each step starts from the values as the parameter list shows them.
void EditorSession::mouseMove(int x, int y, bool leftDown, bool dragging, bool alt, bool control,
                              bool shift) {
  if (!leftDown) endDrag();  // released outside the view
  if (!dragging || !leftDown || !doc_.document) return;
  // Deltas are taken in int64_t so that subtracting two ints cannot overflow. Each motion is
  // measured from the previous event, so the four shown values must already hold the last step's
  // result.
  const int64_t dx = static_cast<int64_t>(x) - gestures_.mx;
  const int64_t dy = static_cast<int64_t>(y) - gestures_.my;
  gestures_.mx = x;
  gestures_.my = y;
  const int sub = currentSubframeIndex();
  const Value *posX = lists_.shownValue(kPosXRow), *posY = lists_.shownValue(kPosYRow);
  const Value *scaleX = lists_.shownValue(kScaleXRow), *scaleY = lists_.shownValue(kScaleYRow);
  // Changes values only on a subframe row whose position and scale rows are all shown. In every
  // case the parameter list is refreshed.
  if (pos_.row != 0 && sub >= 0 && posX && posY && scaleX && scaleY) {
    switch (dragModeFor(alt, control, shift)) {
      case DragMode::Move:
        if (const auto moved = Gestures::movedPosition(*posX, *posY, dx, dy)) {
          setSubValue("x", Value(moved->first), sub);
          setSubValue("y", Value(moved->second), sub);
        }
        break;
      case DragMode::Scale:
        if (const auto scaled = Gestures::scaledBy(*scaleX, *scaleY, dx, dy)) {
          setSubValue("scaleX", Value(scaled->first), sub);
          setSubValue("scaleY", Value(scaled->second), sub);
        }
        break;
      case DragMode::Nothing:
        break;
    }
  }
  update();
}

// ---- key moves ------------------------------------------------------------------
void EditorSession::nudgeSubframe(int dx, int dy, long long now) {
  endDrag();
  const int s = currentSubframeIndex();
  if (!doc_.document || s < 0) return;
  const Value *posX = lists_.shownValue(kPosXRow), *posY = lists_.shownValue(kPosYRow);
  if (!posX || !posY) return;
  const auto moved = Gestures::movedPosition(*posX, *posY, dx, dy);
  if (!moved) return;
  const std::array<int, 3> target{pos_.anim, pos_.frame, s};
  // The run of key moves closes when the pause since the last move reaches kKeyRunGapMs, when the
  // clock went backwards, or when the target (animation, frame, subframe) changed. The next nudge
  // then opens a new undo step.
  if (gestures_.keyStep && (now - gestures_.lastKeyMove >= kKeyRunGapMs || now < gestures_.lastKeyMove ||
                            target != gestures_.keyStepTarget))
    endKeyStep();
  if (!gestures_.keyStep) {
    beginStep("Move subframe");
    gestures_.keyStep = true;
    gestures_.keyStepTarget = target;
  }
  // The gap is measured from the previous nudge, so steady key repeats keep one step open
  // indefinitely.
  gestures_.lastKeyMove = now;
  setSubValue("x", Value(moved->first), s);
  setSubValue("y", Value(moved->second), s);
  update();
}

void EditorSession::endKeyStep() {
  if (!gestures_.keyStep) return;
  gestures_.keyStep = false;
  endStep(true);
}

}  // namespace qorl
