// The keys of an animation editor, in the view and the subframe and
// parameter lists, as the registry's key rows name them
// (session/command_registry.h): `,` and `.` step through the frames
// (wrapping), Home and End go to the first and last frame, Space starts and
// stops Loop play, and the arrow keys move the current subframe by one
// sprite pixel (ten with Shift), a run of presses being one undo step. A
// value being typed in the parameter list's editor gets its keys as usual.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

class qorlMainFrame;

namespace qorl::editor {

// Binds the keys on the main window's view and lists for its whole life.
class EditorKeys : public wxEvtHandler {
 public:
  explicit EditorKeys(qorlMainFrame& frame);
  ~EditorKeys() override;
  EditorKeys(const EditorKeys&) = delete;
  EditorKeys& operator=(const EditorKeys&) = delete;

 private:
  void keyDown(wxKeyEvent& event);

  qorlMainFrame& frame_;
  wxTimer runEnd_;  // closes a run of moves once the keys rest
};

}  // namespace qorl::editor
