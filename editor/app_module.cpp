// The extension module `qorlapp`, a file beside the executable loaded through
// the extension table: the entry script reaches the C++ application through
// it, so the launcher itself never loads the toolkit.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <wx/window.h>

#include <string>

#include "editor/app.h"
#include "editor/handler_guard.h"
#include "platform/version.h"

namespace py = pybind11;

PYBIND11_MODULE(qorlapp, m) {
  m.doc() = "The qorl editor application.";
  m.attr("__version__") = QORL_VERSION;
  m.def(
      "main",
      [](py::object onFirstPaint, py::object openFile) {
        // The entry script has read the command line; the toolkit gets the
        // program name alone, so that no word of it is taken as a GTK option.
        std::string program = "qorl";
        py::list argvList = py::module_::import("sys").attr("argv");
        if (!argvList.empty()) program = py::bytes(py::module_::import("os").attr("fsencode")(argvList[0]));
        char* argv[] = {program.data(), nullptr};

        std::string startFile;
        if (!openFile.is_none()) {
          // The file system's bytes, so that any name the shell can pass opens.
          startFile = py::bytes(py::module_::import("os").attr("fsencode")(openFile));
          if (startFile.empty()) throw py::value_error("open_file must not be empty");
        }

        std::function<void()> hook;
        if (!onFirstPaint.is_none()) {
          hook = [onFirstPaint] { qorl::editor::runGuarded("on_first_paint", [&] { onFirstPaint(); }); };
        }
        return qorl::editor::runApplication(1, argv, std::move(hook), startFile);
      },
      py::arg("on_first_paint") = py::none(), py::arg("open_file") = py::none(),
      "Runs the editor until its main window closes; returns the event loop's exit code.\n"
      "on_first_paint, if given, is called once the view has first been drawn.\n"
      "open_file, if given, is opened as the Open command would, just before that call.");
  m.def(
      "close_main_window",
      [] {
        if (wxTheApp && wxTheApp->GetTopWindow()) wxTheApp->GetTopWindow()->Close(true);
      },
      "Closes the editor's main window, which ends main().");
}
