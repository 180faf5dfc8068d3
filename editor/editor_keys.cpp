#include "editor/editor_keys.h"

#include <wx/listctrl.h>

#include "editor/actions.h"
#include "editor/handler_guard.h"
#include "editor/mainframe.h"
#include "platform/steady_clock.h"

namespace qorl::ui {

KeyCommand keyCommandFor(int keyCode, int modifiers) {
  using Action = KeyCommand::Action;
  // Control and Alt belong to the menus' shortcuts.
  if (modifiers & (wxMOD_CONTROL | wxMOD_ALT | wxMOD_META)) return {};
  const bool shift = modifiers & wxMOD_SHIFT;
  const int step = shift ? 10 : 1;
  switch (keyCode) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      return {Action::Move, -step, 0};
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      return {Action::Move, step, 0};
    case WXK_UP:
    case WXK_NUMPAD_UP:
      return {Action::Move, 0, -step};
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      return {Action::Move, 0, step};
    default:
      break;
  }
  if (shift) return {};
  switch (keyCode) {
    case ',':
      return {Action::PreviousFrame};
    case '.':
      return {Action::NextFrame};
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      return {Action::FirstFrame};
    case WXK_END:
    case WXK_NUMPAD_END:
      return {Action::LastFrame};
    case WXK_SPACE:
      return {Action::TogglePlayback};
    default:
      return {};
  }
}

EditorKeys::EditorKeys(qorlMainFrame& frame) : frame_(frame) {
  for (wxWindow* window : {static_cast<wxWindow*>(frame.glcanvas), static_cast<wxWindow*>(frame.lsubframes),
                           static_cast<wxWindow*>(frame.lparams)})
    window->Bind(wxEVT_KEY_DOWN, &EditorKeys::keyDown, this);
  // A click on the view gives it the keys.
  frame.glcanvas->Bind(wxEVT_LEFT_DOWN, [canvas = frame.glcanvas](wxMouseEvent& event) {
    canvas->SetFocus();
    event.Skip();
  });
  runEnd_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    runGuarded("ending a run of key moves", [this] { frame_.session.endKeyStep(); });
  });
}

EditorKeys::~EditorKeys() { runEnd_.Stop(); }

void EditorKeys::keyDown(wxKeyEvent& event) {
  // The list's own editor has the keys while a value is typed.
  if (frame_.lparams->GetEditControl()) return event.Skip();
  const int code = event.GetKeyCode();
  if (code == WXK_SHIFT || code == WXK_CONTROL || code == WXK_RAW_CONTROL || code == WXK_ALT)
    return event.Skip();
  const KeyCommand command = keyCommandFor(code, event.GetModifiers());
  if (command.action == KeyCommand::Action::None) {
    // Any other key ends a run of moves.
    runGuarded("key", [this] { frame_.session.endKeyStep(); });
    return event.Skip();
  }
  runGuarded("key", [&] { run(command); });
}

void EditorKeys::run(const KeyCommand& command) {
  EditorSession& session = frame_.session;
  using Action = KeyCommand::Action;
  switch (command.action) {
    case Action::PreviousFrame:
      return session.previousFrame();
    case Action::NextFrame:
      return session.nextFrame();
    case Action::FirstFrame:
      return session.firstFrame();
    case Action::LastFrame:
      return session.lastFrame();
    case Action::TogglePlayback: {
      session.endKeyStep();
      // As the Stop and Loop play tools do.
      wxCommandEvent tool(wxEVT_TOOL, session.animating() ? ID_STOP : ID_PLAY_LOOP);
      return frame_.toolbarevent(tool);
    }
    case Action::Move:
      session.nudgeSubframe(command.dx, command.dy, platform::steadyMs());
      if (session.keyStepOpen()) runEnd_.StartOnce(static_cast<int>(EditorSession::kKeyRunGapMs));
      return;
    case Action::None:
      return;
  }
}

}  // namespace qorl::ui
