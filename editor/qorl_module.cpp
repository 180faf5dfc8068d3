/*
 * Tracks the editor's main window for Python with a process-wide pointer to the live window and a
 * map from each window to the single WindowFace handed out for it, so plugins share one window
 * object. mainWindowCreated and mainWindowDestroyed keep both in step with the C++ window; on
 * destruction the face's pointer is cleared, so every later use raises. bindQorlModule builds the
 * module from the other files' binding functions and adds main_window and call_after. call_after
 * queues Python calls for the event loop's idle time and then records what they changed in the
 * document as one undo step.
 */
#include "editor/qorl_module.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "editor/deferred_calls.h"
#include "editor/handler_guard.h"
#include "editor/mainframe.h"
#include "editor/qorl_face.h"
#include "pluginhost/plugin_call.h"

namespace py = pybind11;

namespace qorl::editor {

bool closing(qorlMainFrame* frame) {
  // IsBeingDeleted covers a window inside its destructor, IsScheduledForDestruction one closed and
  // waiting for idle deletion; wxTheApp may be null outside the application's life.
  return frame->IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(frame));
}

qorlMainFrame& WindowFace::get() const {
  // The gone check comes first, so a closed window reports itself gone even when called from
  // another thread; runtime_error reaches Python as RuntimeError.
  if (!frame || closing(frame)) throw std::runtime_error("the main window no longer exists");
  if (!wxIsMainThread()) throw std::runtime_error("the main window can only be used from the GUI thread");
  return *frame;
}

py::object fsText(const std::string& bytes) {
  // os.fsdecode turns bytes into str with the filesystem encoding and surrogateescape, so
  // undecodable bytes in a path still round-trip.
  return py::module_::import("os").attr("fsdecode")(py::bytes(bytes));
}

namespace {

qorlMainFrame*& liveWindow() {
  static qorlMainFrame* live = nullptr;
  return live;
}

std::unordered_map<qorlMainFrame*, FacePtr>& faces() {
  // Allocated once and never freed, so the map stays usable even while static objects are
  // destroyed at exit.
  static auto* map = new std::unordered_map<qorlMainFrame*, FacePtr>();
  return *map;
}

// A call waiting for the event loop; its Python objects are released with
// the interpreter lock held, wherever the toolkit drops the call.
struct PendingCall {
  py::object fn;
  py::args args;
  std::string where;
};
struct PendingCallDeleter {
  void operator()(PendingCall* call) const {
    // After finalisation the interpreter lock cannot be taken, so the call and its objects are
    // left unreleased instead of decremented without an interpreter.
    if (!Py_IsInitialized()) return;  // too late to release anything
    // The toolkit may drop the call on any thread; the lock must be held because destroying
    // py::object members changes reference counts.
    py::gil_scoped_acquire gil;
    delete call;
  }
};

std::string describeCallable(py::handle fn) {
  // Callables without __qualname__, such as functools.partial objects, fall back to repr; a method
  // Plugin.run gives "deferred call to Plugin.run".
  py::object name = py::getattr(fn, "__qualname__", py::none());
  if (name.is_none()) name = py::repr(fn);
  return "deferred call to " + std::string(py::str(name));
}

}  // namespace

qorlMainFrame* liveMainWindow() {
  qorlMainFrame* frame = liveWindow();
  // The stored pointer is given out only while the window is not closing, so main_window() returns
  // None from the moment it closes.
  return frame && !closing(frame) ? frame : nullptr;
}

void mainWindowCreated(qorlMainFrame* frame) { liveWindow() = frame; }

void mainWindowDestroyed(qorlMainFrame* frame) {
  // Cleared only when it names this window, so destroying an older window never forgets a newer
  // live one.
  if (liveWindow() == frame) liveWindow() = nullptr;
  auto found = faces().find(frame);
  if (found == faces().end()) return;
  // Python objects may still hold the face through their shared_ptr; with frame null their get()
  // raises instead of touching a destroyed window.
  found->second->frame = nullptr;
  faces().erase(found);
}

py::object pythonWindow(qorlMainFrame* frame) {
  // Importing the module first makes sure MainWindow is registered before py::cast needs that
  // type.
  py::module_::import("qorl");  // registers the window type
  // operator[] inserts an empty pointer for a window seen for the first time, filled on the next
  // line; later calls reuse the same WindowFace.
  FacePtr& face = faces()[frame];
  if (!face) face = std::make_shared<WindowFace>(WindowFace{frame});
  return py::cast(face);
}

void bindQorlModule(py::module_& m) {
  m.doc() = "The qorl editor as plugin code sees it: the main window, deferred calls and dialogs.";
  // The class object must exist before the binding functions below add its members.
  WindowClass cls(
      m, "MainWindow",
      "The editor's main window, as plugins receive it. Its fields and handlers carry the editor's "
      "own names; see docs/plugins.md.");
  bindControls(m, cls);
  bindWindowState(cls);
  bindViewOptions(cls);
  bindCommands(cls);
  bindImageCommands(cls);
  bindDialogs(m);
  m.def(
      "main_window",
      []() -> py::object {
        qorlMainFrame* frame = liveMainWindow();
        return frame ? pythonWindow(frame) : py::none();
      },
      "The main window object, or None before it exists and after it is gone.");
  m.def(
      "call_after",
      [](py::object fn, py::args args) {
        // Checked here so a non-callable fails in the plugin's own call, not later in the idle
        // handler.
        if (!PyCallable_Check(fn.ptr())) throw py::type_error("call_after needs something to call");
        if (!wxTheApp) throw std::runtime_error("the editor's event loop is not running");
        // A shared_ptr with this deleter lets the toolkit copy and drop the queued lambda freely
        // while the Python objects are still released under the lock.
        std::shared_ptr<PendingCall> call(new PendingCall{fn, args, describeCallable(fn)},
                                          PendingCallDeleter());
        deferCall([call] {
          // `where` labels the call for callPlugin's error report.
          qorl::plugins::callPlugin(call->where, [&] { call->fn(*call->args); });
          // What the call changed in the document outside any step is one step.
          if (qorlMainFrame* frame = liveMainWindow()) {
            qorl::editor::runGuarded("recording the changes of a deferred call",
                                     [&] { frame->recordChanges("Change"); });
          }
        });
      },
      py::arg("fn"),
      "Runs fn(*args) on the editor's thread once its event loop is next idle (a call queued while deferred "
      "calls run waits for the next idle time). Errors are printed with their traceback and shown in the "
      "status bar.");
}

}  // namespace qorl::editor
