#include "editor/deferred_calls.h"

#include <wx/app.h>
#include <wx/event.h>

#include <deque>
#include <mutex>
#include <utility>

namespace qorl::editor {
namespace {

struct DeferredCalls {
  std::mutex lock;
  std::deque<std::function<void()>> queued;
  wxAppConsole* servedBy = nullptr;  // the application whose idle events run them
};

// Never destroyed: calls still queued at exit may hold Python objects that
// must not be released after the interpreter is gone.
DeferredCalls& deferred() {
  static DeferredCalls* calls = new DeferredCalls;
  return *calls;
}

void runQueuedCalls(wxIdleEvent& event) {
  event.Skip();
  DeferredCalls& calls = deferred();
  std::deque<std::function<void()>> pass;
  {
    std::lock_guard<std::mutex> hold(calls.lock);
    pass.swap(calls.queued);
  }
  for (std::function<void()>& call : pass) call();
  std::lock_guard<std::mutex> hold(calls.lock);
  if (!calls.queued.empty()) event.RequestMore();
}

}  // namespace

void deferCall(std::function<void()> call) {
  DeferredCalls& calls = deferred();
  {
    std::lock_guard<std::mutex> hold(calls.lock);
    calls.queued.push_back(std::move(call));
  }
  // Binding happens on the main thread in practice: plugins queue their
  // first calls while the editor starts.
  if (wxTheApp && calls.servedBy != wxTheApp) {
    wxTheApp->Bind(wxEVT_IDLE, &runQueuedCalls);
    calls.servedBy = wxTheApp;
  }
  wxWakeUpIdle();
}

}  // namespace qorl::editor
