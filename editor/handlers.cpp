// The main window's handlers and operations by their names: the controls'
// events, the Edit menu's commands, the toolbar, and the operations plugins
// call on the window. Each forwards to the session, which changes the
// document and position and tells the window what to show.
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <algorithm>

#include "editor/actions.h"
#include "editor/dialogs.h"
#include "editor/mainframe.h"
#include "model/frame_timing.h"
#include "platform/steady_clock.h"

namespace {

constexpr const char* kSpriteWildcard = "Sprite files (*.sprite)|*.sprite";

using qorl::platform::steadyMs;

}  // namespace

// ---- Edit menu ----------------------------------------------------------------
void qorlMainFrame::addAnim(wxCommandEvent&) { session.addAnim(); }
void qorlMainFrame::copyAnim(wxCommandEvent&) { session.copyAnim(); }
void qorlMainFrame::delAnim(wxCommandEvent&) { session.delAnim(); }
void qorlMainFrame::switchAnim(wxCommandEvent&) { session.switchAnim(); }
void qorlMainFrame::reverseAnim(wxCommandEvent&) { session.reverseAnim(); }
void qorlMainFrame::addFrame(wxCommandEvent&) { session.addFrame(); }
void qorlMainFrame::copyFrame(wxCommandEvent&) { session.copyFrame(); }
void qorlMainFrame::delFrame(wxCommandEvent&) { session.delFrame(); }

void qorlMainFrame::insertInbetweens(wxCommandEvent&) {
  constexpr const char* kCaption = "Insert in-betweens";
  if (!sprite) return;
  if (!session.hasNextFrame()) {
    qorl::ui::showMessage(this,
                          "In-betweens go between the current frame and the next one: choose a frame that is "
                          "not the last.",
                          kCaption);
    return;
  }
  const auto count =
      qorl::ui::askNumber(this, "How many frames between this frame and the next?", kCaption, 1, 1, 100);
  if (!count) return;
  static const std::vector<std::string> easings = {"linear", "ease in", "ease out", "ease in-out"};
  const auto easing = qorl::ui::askChoice(this, "Easing:", kCaption, easings);
  if (!easing) return;
  session.runStep("Insert in-betweens", [&] { session.insertInbetweens(int(*count), easings[*easing]); });
}
void qorlMainFrame::addSubframe(wxCommandEvent&) { session.addSubframe(); }
void qorlMainFrame::copySubframe(wxCommandEvent&) { session.copySubframe(); }
void qorlMainFrame::delSubframe(wxCommandEvent&) { session.delSubframe(); }
void qorlMainFrame::menuMoveForward(wxCommandEvent&) { session.menuMoveForward(); }
void qorlMainFrame::menuMoveBackward(wxCommandEvent&) { session.menuMoveBackward(); }

// ---- lists, values and dragging -------------------------------------------------
void qorlMainFrame::updateLists() { session.updateLists(); }
void qorlMainFrame::updateParams(int i) { session.updateParams(i); }
void qorlMainFrame::update() { session.update(); }
void qorlMainFrame::setExtraX(const qorl::Value& extraX) { session.setExtraX(extraX); }
void qorlMainFrame::setExtraY(const qorl::Value& extraY) { session.setExtraY(extraY); }
void qorlMainFrame::setSubValue(const std::string& name, const qorl::Value& value, int64_t subframe) {
  session.setSubValue(name, value, subframe);
}
void qorlMainFrame::moveForward(wxCommandEvent&) { session.moveForward(); }
void qorlMainFrame::moveBackward(wxCommandEvent&) { session.moveBackward(); }
void qorlMainFrame::moveFront(wxCommandEvent&) { session.moveFront(); }
void qorlMainFrame::moveBack(wxCommandEvent&) { session.moveBack(); }

// A row the window selects itself is the session's choice already.
void qorlMainFrame::selectSubframe(wxListEvent& event) {
  if (!showingLists_) session.updateParams(static_cast<int>(event.GetIndex()));
}

void qorlMainFrame::editParams(wxListEvent& event) {
  // The list control would put the typed text into the row once this
  // handler returns, unless the edit is vetoed. An accepted edit rebuilds the
  // list from the stored values itself (so "2" shows as the real "2.0"), and
  // a failure half-way must leave the old text: veto in every case.
  event.Veto();
  if (event.IsEditCancelled()) return;
  editParamText(event.GetIndex(), std::string(event.GetLabel().utf8_str()));
}

bool qorlMainFrame::editParamText(long row, const std::string& text) { return session.editParam(row, text); }

void qorlMainFrame::mouseDown(wxMouseEvent& event) { session.mouseDown(event.GetX(), event.GetY()); }
void qorlMainFrame::mouseUp(wxMouseEvent&) { session.mouseUp(); }
void qorlMainFrame::mouseMove(wxMouseEvent& event) {
  session.mouseMove(event.GetX(), event.GetY(), event.LeftIsDown(), event.Dragging(), event.AltDown(),
                    event.ControlDown(), event.ShiftDown());
}

// ---- documents and playback -----------------------------------------------------
void qorlMainFrame::toolbarevent(wxCommandEvent& event) {
  using namespace qorl::ui;
  switch (event.GetId()) {
    case ID_OPEN:
      return session.open();
    case ID_SAVE:
      session.save();
      return;
    case ID_PLAY:
      return session.play(qorl::PlaybackMode::Once, steadyMs());
    case ID_PLAY_LOOP:
      return session.play(qorl::PlaybackMode::Loop, steadyMs());
    case ID_PLAY_PINGPONG:
      return session.play(qorl::PlaybackMode::PingPong, steadyMs());
    case ID_STOP:
      if (sprite) session.stopAnim();
      return;
    default:
      return;
  }
}

void qorlMainFrame::Notify(wxTimerEvent&) {
  session.tick(steadyMs());
  if (session.animating()) armPlaybackTimer();
}

// One shot per frame, set for the frame's due time as counted from the
// start of playback: a timer that fires late does not delay the rest.
void qorlMainFrame::armPlaybackTimer() {
  const long long wait = session.nextFrameDue() - steadyMs();
  timer.StartOnce(static_cast<int>(std::clamp<long long>(wait, 1, qorl::kMaxFrameDurationMs * 4)));
}

void qorlMainFrame::setFrameDurations(wxCommandEvent&) {
  const qorl::Value* current = currentFrame();
  if (!sprite || !current) return;
  const auto milliseconds = qorl::ui::askNumber(
      this, "Duration of every frame of this animation, in milliseconds (1 to 65535):", "Set frame durations",
      static_cast<long>(qorl::frameDuration(*current)), qorl::kMinFrameDurationMs, qorl::kMaxFrameDurationMs);
  if (!milliseconds) return;
  session.runStep("Set frame durations", [&] { session.setAllDurations(*milliseconds); });
}

void qorlMainFrame::playbackSpeedMenu(wxCommandEvent& event) {
  const int index = event.GetId() - qorl::ui::ID_PLAYBACK_SPEED_FIRST;
  const auto& speeds = qorl::EditorSession::kPlaybackSpeeds;
  if (index >= 0 && index < static_cast<int>(speeds.size())) session.setPlaybackSpeed(speeds[index]);
}
void qorlMainFrame::stopAnim() { session.stopAnim(); }
void qorlMainFrame::animspinevent(wxSpinEvent&) {
  session.setAnimationNumber(animspin->GetValue());
  session.animationChosen();
}
void qorlMainFrame::frameslidevent(wxScrollEvent&) {
  session.setFrameNumber(frameslider->GetValue());
  session.frameChosen();
}

void qorlMainFrame::loadFile(const std::string& filename) { session.loadFile(filename); }
bool qorlMainFrame::saveFile(const std::string& filename) { return session.saveFile(filename); }
void qorlMainFrame::initSprite() { session.initSprite(); }
void qorlMainFrame::openAtStart(const std::string& filename) { startFile_ = filename; }
bool qorlMainFrame::setDocument(std::shared_ptr<qorl::Sprite> document,
                                const std::function<bool()>& mayReplace) {
  return session.setDocument(std::move(document), mayReplace);
}
void qorlMainFrame::closeDocument() { session.closeDocument(); }

// Answered from qorl.queue_dialog_answers while answers are queued.
bool qorlMainFrame::askOpenPath(std::string& path) {
  const auto chosen = qorl::ui::askOpenPaths(this, "Choose a sprite file", kSpriteWildcard, false);
  if (chosen) path = chosen->front();
  return chosen.has_value();
}

bool qorlMainFrame::askSavePath(std::string& path) {
  const auto chosen = qorl::ui::askSavePath(this, "Save to an act file", kSpriteWildcard, "");
  if (chosen) path = *chosen;
  return chosen.has_value();
}

qorl::ui::SaveChanges qorlMainFrame::askSaveChanges(const std::string& name) {
  return qorl::ui::askSaveChanges(this, name);
}
