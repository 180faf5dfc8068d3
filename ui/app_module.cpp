// The native module `qorlapp`, built into the executable: the entry script
// reaches the C++ application through it.
#include <pybind11/embed.h>
#include <pybind11/functional.h>
#include <wx/window.h>

#include <string>
#include <vector>

#include "ui/app.h"
#include "ui/handler_guard.h"

namespace py = pybind11;

// Registers an embedded Python module whose main() copies sys.argv into a null-terminated char*
// array for the toolkit and runs the application, passing an optional first-paint callback;
// close_main_window() closes the top window, which ends that run. The argv pointers point into
// `args`, so those strings must stay alive and unchanged until runApplication returns.
PYBIND11_EMBEDDED_MODULE(qorlapp, m) {
  m.doc() = "The qorl editor application.";
  m.def(
      "main",
      [](py::object onFirstPaint) {
        // The toolkit gets the interpreter's argv; the editor reads none.
        std::vector<std::string> args;
        for (const auto& a : py::module_::import("sys").attr("argv")) args.push_back(py::str(a));
        // An empty sys.argv still yields a program name, so argc is at least 1.
        if (args.empty()) args.emplace_back("qorl");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // A trailing null entry, as C argv has; argc leaves it out.
        argv.push_back(nullptr);
        int argc = static_cast<int>(args.size());

        std::function<void()> hook;
        if (!onFirstPaint.is_none()) {
          hook = [onFirstPaint] { qorl::ui::runGuarded("on_first_paint", [&] { onFirstPaint(); }); };
        }
        return qorl::ui::runApplication(argc, argv.data(), std::move(hook));
      },
      py::arg("on_first_paint") = py::none(),
      "Runs the editor until its main window closes; returns the event loop's exit code.\n"
      "on_first_paint, if given, is called once the view has first been drawn.");
  m.def(
      "close_main_window",
      [] {
        // With no application or no top window this does nothing; `true` forces the close so it
        // cannot be vetoed.
        if (wxTheApp && wxTheApp->GetTopWindow()) wxTheApp->GetTopWindow()->Close(true);
      },
      "Closes the editor's main window, which ends main().");
}
