#include "editor/editor_keys.h"

#include <wx/listctrl.h>

#include "editor/command_menus.h"
#include "editor/handler_guard.h"
#include "editor/mainframe.h"

namespace qorl::editor {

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
  const Command* command = keyCommandFor(code, event.GetModifiers());
  if (!command) {
    // Any other key ends a run of moves.
    runGuarded("key", [this] { frame_.session.endKeyStep(); });
    return event.Skip();
  }
  runGuarded(command->name, [&] {
    frame_.runCommand(*command);
    if (frame_.session.keyStepOpen()) runEnd_.StartOnce(static_cast<int>(EditorSession::kKeyRunGapMs));
  });
}

}  // namespace qorl::editor
