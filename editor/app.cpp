#include "editor/app.h"

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <stdexcept>

#include "editor/handler_guard.h"
#include "editor/mainframe.h"

bool qorlApp::OnInit() {
  wxInitAllImageHandlers();
  main = create(nullptr);
  // The desktop's icon (the theme's "qorl", installed with the editor) on
  // every window: set on those that exist now; the dialogs made later are
  // transient for the main window and take its icon.
  const wxIconBundle icons = wxArtProvider::GetIconBundle("qorl", wxART_FRAME_ICON);
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* topLevel = dynamic_cast<wxTopLevelWindow*>(window); topLevel && !icons.IsEmpty())
      topLevel->SetIcons(icons);
  }
  main->onFirstPaint = onFirstPaint;
  main->offerRecoveryAtStart();
  if (!startFile.empty()) main->openAtStart(startFile);
  SetTopWindow(main);
  main->Show();
  main->Hide();
  main->Show();
  return true;
}

// The window binds its own handlers guarded; this catches what the view's
// bindings (mouse events handed to the main window) and others let through.
void qorlApp::HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const {
  qorl::ui::runGuarded("event handler", [&] { wxApp::HandleEvent(handler, func, event); });
}

bool qorlApp::OnExceptionInMainLoop() {
  qorl::ui::reportHandlerError("event loop");
  return true;  // go on with the loop
}

namespace qorl::ui {

int runApplication(int argc, char** argv, std::function<void()> onFirstPaint, const std::string& startFile) {
  auto* app = new qorlApp();
  app->onFirstPaint = std::move(onFirstPaint);
  app->startFile = startFile;
  wxApp::SetInstance(app);
  // Until the window system is up, the toolkit's own complaints go to
  // standard error: a message box could not be shown anyway.
  wxLog* startLog = new wxLogStderr();
  delete wxLog::SetActiveTarget(startLog);
  if (!wxEntryStart(argc, argv)) {
    wxLog::FlushActive();
    wxEntryCleanup();
    delete wxLog::SetActiveTarget(nullptr);
    throw std::runtime_error("the window system cannot be started (is DISPLAY set?)");
  }
  if (wxLog::GetActiveTarget() == startLog) delete wxLog::SetActiveTarget(nullptr);
  int status = 0;
  if (wxTheApp->CallOnInit()) {
    status = wxTheApp->OnRun();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}

}  // namespace qorl::ui
