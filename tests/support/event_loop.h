// For tests with toolkit windows (the shared GUI main() has an event loop
// running): pump(ms) and pumpUntil(done) serve events; click(window, point)
// is a real pointer click and typeOn(window, key, modifiers) a real key
// press, both through the X server; pressKeyOn(window, key, modifiers) a
// real key press with `window` focused.
//
// A real modal dialog would wait for a user nobody plays: the shared GUI
// main() fails the test and answers Cancel in its place, unless the test
// holds an AllowModalDialogs while it shows (and itself closes) one.
#pragma once

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>

namespace qorl::test {

// Serves pending events for about `ms` milliseconds (at least one pass).
inline void pump(int ms = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
    wxMilliSleep(5);
  } while (std::chrono::steady_clock::now() < end);
}

// Serves events until `done()` holds; false after `ms` milliseconds without.
template <class Pred>
bool pumpUntil(Pred done, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pump();
  }
  return true;
}

// A real click (left unless `button` says otherwise) through the X server
// at `point` (client coordinates of `window`), then serves the events it
// caused.
inline void click(wxWindow* window, wxPoint point, int button = wxMOUSE_BTN_LEFT) {
  wxGetTopLevelParent(window)->Raise();
  pump(20);
  wxUIActionSimulator sim;
  sim.MouseMove(window->ClientToScreen(point));
  pump(20);
  sim.MouseClick(button);
  pump(50);
}

// A real key press (with modifiers such as wxMOD_CONTROL) on the top-level
// window of `window`, focused and with the pointer over it, then serves the
// events it caused.
inline void typeOn(wxWindow* window, int key, int modifiers = wxMOD_NONE) {
  wxWindow* top = wxGetTopLevelParent(window);
  top->Raise();
  top->SetFocus();
  pump(100);
  wxUIActionSimulator sim;
  sim.MouseMove(top->GetScreenPosition() + wxPoint(top->GetSize().x / 2, top->GetSize().y / 2));
  pump(50);
  sim.Char(key, modifiers);
  pump(200);
}

// A real key press on `window` itself: its top-level raised, the pointer
// over it (the X server sends keys where the pointer is) and the window
// focused; then serves the events it caused.
inline void pressKeyOn(wxWindow* window, int key, int modifiers = wxMOD_NONE) {
  wxGetTopLevelParent(window)->Raise();
  wxUIActionSimulator sim;
  sim.MouseMove(window->GetScreenPosition() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2));
  window->SetFocus();
  pump(60);
  sim.Char(key, modifiers);
  pump(60);
}

// How many AllowModalDialogs are alive (read by the shared GUI main()).
inline int& modalDialogsAllowed() {
  static int allowed = 0;
  return allowed;
}

// While one lives, real modal dialogs are shown: the test closes them itself.
struct AllowModalDialogs {
  AllowModalDialogs() { ++modalDialogsAllowed(); }
  ~AllowModalDialogs() { --modalDialogsAllowed(); }
  AllowModalDialogs(const AllowModalDialogs&) = delete;
  AllowModalDialogs& operator=(const AllowModalDialogs&) = delete;
};

}  // namespace qorl::test
