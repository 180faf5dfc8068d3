// The main window's handlers by their names: the controls' events, the
// Edit menu's and the toolbar's commands (forwarders into the registry),
// and the operations plugins call on the window. Each forwards to the
// session, which changes the document and position and tells the window
// what to show.
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <algorithm>

#include "editor/dialogs.h"
#include "editor/mainframe.h"
#include "model/frame_timing.h"
#include "platform/steady_clock.h"

namespace {

constexpr const char* kSpriteWildcard = "Sprite files (*.sprite)|*.sprite";

}  // namespace

bool qorlMainFrame::runCommand(const qorl::Command& command, int image) {
  if (image < 0 && command.menu == qorl::MenuPlace::Images) image = chosenImage();
  return qorl::runCommand(session, host, command, image);
}

// ---- Edit menu ----------------------------------------------------------------
void qorlMainFrame::addAnim(wxCommandEvent&) { runCommand("addAnim"); }
void qorlMainFrame::copyAnim(wxCommandEvent&) { runCommand("copyAnim"); }
void qorlMainFrame::delAnim(wxCommandEvent&) { runCommand("delAnim"); }
void qorlMainFrame::switchAnim(wxCommandEvent&) { runCommand("switchAnim"); }
void qorlMainFrame::reverseAnim(wxCommandEvent&) { runCommand("reverseAnim"); }
void qorlMainFrame::addFrame(wxCommandEvent&) { runCommand("addFrame"); }
void qorlMainFrame::copyFrame(wxCommandEvent&) { runCommand("copyFrame"); }
void qorlMainFrame::delFrame(wxCommandEvent&) { runCommand("delFrame"); }
void qorlMainFrame::addSubframe(wxCommandEvent&) { runCommand("addSubframe"); }
void qorlMainFrame::copySubframe(wxCommandEvent&) { runCommand("copySubframe"); }
void qorlMainFrame::delSubframe(wxCommandEvent&) { runCommand("delSubframe"); }
void qorlMainFrame::menuMoveForward(wxCommandEvent&) { runCommand("menuMoveForward"); }
void qorlMainFrame::menuMoveBackward(wxCommandEvent&) { runCommand("menuMoveBackward"); }

// ---- lists, values and dragging -------------------------------------------------
void qorlMainFrame::updateLists() { session.updateLists(); }
void qorlMainFrame::updateParams(int i) { session.updateParams(i); }
void qorlMainFrame::update() { session.update(); }
void qorlMainFrame::setExtraX(const qorl::Value& extraX) { session.setExtraX(extraX); }
void qorlMainFrame::setExtraY(const qorl::Value& extraY) { session.setExtraY(extraY); }
void qorlMainFrame::setSubValue(const std::string& name, const qorl::Value& value, int64_t subframe) {
  session.setSubValue(name, value, subframe);
}
void qorlMainFrame::moveForward(wxCommandEvent&) { runCommand("moveForward"); }
void qorlMainFrame::moveBackward(wxCommandEvent&) { runCommand("moveBackward"); }
void qorlMainFrame::moveFront(wxCommandEvent&) { runCommand("moveFront"); }
void qorlMainFrame::moveBack(wxCommandEvent&) { runCommand("moveBack"); }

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
  const qorl::Command* command = qorl::findCommandById(event.GetId());
  if (command && (command->shows & qorl::kInToolbar)) runCommand(*command);
}

void qorlMainFrame::Notify(wxTimerEvent&) { playbackTick(); }

void qorlMainFrame::playbackTick() {
  session.tick(qorl::platform::steadyMs());
  if (session.animating()) armPlaybackTimer();
}

// One shot per frame, set for the frame's due time as counted from the
// start of playback: a timer that fires late does not delay the rest.
void qorlMainFrame::armPlaybackTimer() {
  const long long wait = session.nextFrameDue() - qorl::platform::steadyMs();
  timer.StartOnce(static_cast<int>(std::clamp<long long>(wait, 1, qorl::kMaxFrameDurationMs * 4)));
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
void qorlMainFrame::openAtStart(const std::string& filename) { startUp_.openFile(filename); }
bool qorlMainFrame::setDocument(std::shared_ptr<qorl::Sprite> document,
                                const std::function<bool()>& mayReplace) {
  return session.setDocument(std::move(document), mayReplace);
}
void qorlMainFrame::closeDocument() { session.closeDocument(); }

// Answered from qorl.queue_dialog_answers while answers are queued.
bool qorlMainFrame::askOpenPath(std::string& path) {
  const auto chosen = qorl::editor::askOpenPaths(this, "Choose a sprite file", kSpriteWildcard, false);
  if (chosen) path = chosen->front();
  return chosen.has_value();
}

bool qorlMainFrame::askSavePath(std::string& path) {
  const auto chosen = qorl::editor::askSavePath(this, "Save to an act file", kSpriteWildcard, "");
  if (chosen) path = *chosen;
  return chosen.has_value();
}

qorl::SaveChanges qorlMainFrame::askSaveChanges(const std::string& name) {
  return qorl::editor::askSaveChanges(this, name);
}
