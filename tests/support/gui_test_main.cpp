// main() of every GUI and view test program (linked in by the CMake test
// helpers): the interpreter and the toolkit up, an active event loop as in
// the editor (timers, CallAfter), the tests, then everything down. A toolkit
// assertion is a fault of the code under test: it fails the running test
// instead of opening a dialog that nobody will close; so does a modal dialog
// the test did not allow (it is answered Cancel, never shown). The editor's cache
// (recovery copies) is a directory of the run's own, never the user's, and so
// is its settings file, which every test starts without.
#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/event_loop.h"
#include "tests/support/temp_dir.h"

namespace {

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion in " << func << " (" << file << ":" << line << "): " << cond << " "
                << msg;
}

// Every modal dialog passes here before it is shown.
class NoUnexpectedModals : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    if (qorl::test::modalDialogsAllowed() > 0) return wxID_NONE;
    wxString what = dialog->GetTitle();
    if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog)) what += ": " + message->GetMessage();
    ADD_FAILURE() << "a modal dialog would wait for a user (answered Cancel): " << what.utf8_str();
    return wxID_CANCEL;
  }
};

// A test sees the defaults, not what the windows of the tests before it left
// in the settings (recent documents, window places).
class FreshSettings : public testing::EmptyTestEventListener {
 public:
  explicit FreshSettings(std::string file) : file_(std::move(file)) {}
  void OnTestStart(const testing::TestInfo&) override {
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }

 private:
  std::string file_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (at build time) needs no display.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  const qorl::test::TempDir cache;
  setenv("XDG_CACHE_HOME", cache.str().c_str(), 1);
  // The user's own plugins are none of the tests' business.
  const qorl::test::TempDir data;
  setenv("XDG_DATA_HOME", data.str().c_str(), 1);
  const qorl::test::TempDir config;
  setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings(config.str() + "/qorl/settings"));
  pybind11::scoped_interpreter python;
  // A busy virtual X server now and then drops a new connection: try again.
  bool started = false;
  for (int attempt = 0; attempt < 10 && !started; ++attempt) {
    if (attempt > 0) wxMilliSleep(20 * attempt);
    if (!wxTheApp) wxApp::SetInstance(new wxApp);
    started = wxEntryStart(argc, argv);
  }
  if (!started || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
    return 1;
  }
  wxSetAssertHandler(failOnAssert);
  NoUnexpectedModals noUnexpectedModals;
  noUnexpectedModals.Register();
  wxInitAllImageHandlers();
  int status = 0;
  {
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    status = RUN_ALL_TESTS();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
