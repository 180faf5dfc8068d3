// The dialogs plugin code shares with the editor, and the queue of answers
// that stands in for the user.
#include <pybind11/stl.h>

#include "editor/dialogs.h"
#include "editor/mainframe.h"
#include "editor/qorl_face.h"
#include "editor/qorl_module.h"
#include "python/python_errors.h"

namespace py = pybind11;

namespace qorl::editor {

namespace {

// Whichever window dialogs of plugin code belong to: the main window.
wxWindow* dialogParent() { return liveMainWindow(); }

}  // namespace

// These are module-level functions. Each one parents its dialog to the main window as it is at
// call time, and each honours queued answers.
void bindDialogs(py::module_& m) {
  m.def(
      "askOpenPath",
      [](const std::string& message, const std::string& wildcard, bool multiple) -> py::object {
        auto paths = askOpenPaths(dialogParent(), message, wildcard, multiple);
        if (!paths) return py::none();
        // In single mode only the first chosen path is returned, as a str rather than a list.
        if (!multiple) return fsText(paths->front());
        py::list list;
        for (const auto& path : *paths) list.append(fsText(path));
        return list;
      },
      py::arg("message"), py::arg("wildcard"), py::arg("multiple") = false,
      "Asks for a file to open: its path, a list of paths when multiple, or None when cancelled.");
  m.def(
      "askSavePath",
      [](const std::string& message, const std::string& wildcard, py::object defaultName) -> py::object {
        // The default name goes through the same path conversion as loadFile's argument.
        auto path = askSavePath(dialogParent(), message, wildcard, python::pathArgument(defaultName));
        return path ? fsText(*path) : py::none();
      },
      py::arg("message"), py::arg("wildcard"), py::arg("default") = "",
      "Asks for a file to write (asking before an existing file is replaced): its path, or None.");
  m.def(
      "askText",
      [](const std::string& message, const std::string& caption,
         const std::string& defaultValue) -> py::object {
        auto text = askText(dialogParent(), message, caption, defaultValue);
        return text ? py::object(py::str(*text)) : py::none();
      },
      py::arg("message"), py::arg("caption"), py::arg("default") = "", "Asks for a line of text, or None.");
  m.def(
      "askNumber",
      [](const std::string& message, const std::string& caption, long value, long minimum,
         long maximum) -> py::object {
        auto number = askNumber(dialogParent(), message, caption, value, minimum, maximum);
        // The chosen number comes back as a Python int. A cancelled dialog gives None.
        return number ? py::object(py::int_(*number)) : py::none();
      },
      py::arg("message"), py::arg("caption"), py::arg("value"), py::arg("minimum"), py::arg("maximum"),
      "Asks for a whole number between minimum and maximum, or None.");
  m.def(
      "message",
      [](const std::string& text, const std::string& caption) { showMessage(dialogParent(), text, caption); },
      py::arg("text"), py::arg("caption") = "", "Shows a message with an OK button.");
  m.def(
      "queue_dialog_answers",
      [](py::args answers) {
        // Each positional argument is queued in the order given. Borrowing takes a new reference,
        // so the queue keeps each answer alive after the call returns.
        for (py::handle answer : answers) queueDialogAnswer(py::reinterpret_borrow<py::object>(answer));
      },
      "Queues answers for the next dialogs, plugin dialogs and the editor's own (Open, Save and the question "
      "before a file is replaced) alike: each takes the next answer instead of being shown; None is Cancel.");
  // A test can check that every queued answer was consumed.
  m.def("dialog_answers_left", &dialogAnswersLeft, "How many queued dialog answers are still unused.");
  m.def("clear_dialog_answers", &clearDialogAnswers,
        "Drops the queued dialog answers still unused (what a failed step left) and returns how many there "
        "were.");
}

}  // namespace qorl::editor
