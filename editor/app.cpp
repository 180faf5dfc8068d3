#include "editor/app.h"

#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <stdexcept>
#include <string>

#include "editor/handler_guard.h"
#include "editor/mainframe.h"
#include "platform/platform.h"

namespace {

// The editor's icon at the sizes drawn for it, as the build lays it out
// beside the program (icons/NxN/qorl.png) or as it is installed in the
// prefix's icon theme (share/icons/hicolor/NxN/apps/qorl.png). None found:
// the windows keep the toolkit's.
wxIconBundle windowIcons() {
  const std::string dir = qorl::platform::directory_of(qorl::platform::module_path());
  wxIconBundle icons;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    for (const std::string& path : {dir + "/icons/" + name + "/qorl.png",
                                    dir + "/../../share/icons/hicolor/" + name + "/apps/qorl.png"}) {
      if (!wxFileExists(wxString::FromUTF8(path))) continue;
      const wxIcon icon(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
      if (icon.IsOk()) {
        icons.AddIcon(icon);
        break;
      }
    }
  }
  return icons;
}

}  // namespace

bool qorlApp::OnInit() {
  wxInitAllImageHandlers();
  main = create(nullptr);
  // The editor's icon on every window: set on those that exist now; the
  // dialogs made later are transient for the main window and take its icon.
  const wxIconBundle icons = windowIcons();
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* topLevel = dynamic_cast<wxTopLevelWindow*>(window); topLevel && !icons.IsEmpty())
      topLevel->SetIcons(icons);
  }
  // Once the window is drawn, the image list is made (hidden) for the first
  // document, so that opening it need not make the list's window too.
  main->onFirstPaint = [window = main, measure = onFirstPaint] {
    if (measure) measure();
    window->CallAfter([window] { window->prepareImageList(); });
  };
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
  qorl::editor::runGuarded("event handler", [&] { wxApp::HandleEvent(handler, func, event); });
}

bool qorlApp::OnExceptionInMainLoop() {
  qorl::editor::reportHandlerError("event loop");
  return true;  // go on with the loop
}

namespace qorl::editor {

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

}  // namespace qorl::editor
