// The launcher's failure dialog (contract in platform/failure_dialog.h): a
// helper file the launcher loads only when it must show a failure, so that
// the launcher itself links no toolkit.
#include "platform/failure_dialog.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int qorl_show_failure_dialog(const char* text) {
  // The toolkit may already run (a failure after the editor started);
  // otherwise it is brought up just for this dialog.
  bool own_toolkit = false;
  if (wxTheApp == nullptr) {
    wxLogNull no_toolkit_messages;
    wxApp::SetInstance(new wxApp());
    int argc = 0;
    char* argv[] = {nullptr};
    own_toolkit = wxInitialize(argc, argv);
    if (!own_toolkit) wxApp::SetInstance(nullptr);
  }
  int shown = 0;
  if (wxTheApp != nullptr && wxTheApp->IsGUI()) {
    wxMessageDialog dialog(wxWindow::FindFocus(), wxString::FromUTF8(text), wxMessageBoxCaptionStr,
                           wxOK | wxICON_ERROR);
    dialog.ShowModal();
    shown = 1;
  }
  if (own_toolkit) wxUninitialize();
  return shown;
}

static_assert(std::is_same_v<decltype(&qorl_show_failure_dialog), qorl::ShowFailureDialog>,
              "the helper's function must match what the launcher looks up");
