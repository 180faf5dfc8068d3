// The application object: creates the main window when the toolkit starts,
// and keeps errors that escape any event handler inside the event loop.
#pragma once

#include <wx/app.h>

#include <functional>
#include <string>

class qorlMainFrame;

class qorlApp : public wxApp {
 public:
  bool OnInit() override;
  void HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const override;
  bool OnExceptionInMainLoop() override;

  qorlMainFrame* main = nullptr;
  // Handed to the main window before it first repaints (see qorlapp.main).
  std::function<void()> onFirstPaint;
  // The document named on the command line; empty for none.
  std::string startFile;
};

namespace qorl::editor {

// Runs the editor: creates the application object, runs the event loop until
// the main window closes, then shuts the toolkit down. Returns the loop's
// exit code. `onFirstPaint`, if set, runs once the view has first repainted;
// `startFile`, if not empty, is opened just before it.
int runApplication(int argc, char** argv, std::function<void()> onFirstPaint = {},
                   const std::string& startFile = {});

}  // namespace qorl::editor
