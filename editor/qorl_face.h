// What the binding files of the `qorl` module share: the window object
// plugins hold (it looks the C++ window up at every use and raises once the
// window is gone), file paths as Python sees them, and one binding function
// for each concern.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

class qorlMainFrame;

namespace qorl::editor {

// A closed top-level window lives on until the event loop is next idle;
// from its closing on it counts as gone.
bool closing(qorlMainFrame* frame);

// What a Python window object holds: the window, until it goes.
struct WindowFace {
  qorlMainFrame* frame = nullptr;
  qorlMainFrame& get() const;
};
using FacePtr = std::shared_ptr<WindowFace>;
using WindowClass = pybind11::class_<WindowFace, FacePtr>;

// A path the editor gives back to Python, as os.fsdecode makes it (path
// arguments are read by python::pathArgument, errors translated by
// python::translateErrors: python/python_errors.h).
pybind11::object fsText(const std::string& bytes);

// The controls (spin control, slider, lists, image list dialog) and
// `window.undoStep`.
void bindControls(pybind11::module_& m, WindowClass& cls);
// qorl.askOpenPath, message, queue_dialog_answers...
void bindDialogs(pybind11::module_& m);
// The window's fields: the document, position, playback, plugins, status
// bar, undo state, and the View menu's options.
void bindWindowState(WindowClass& cls);
void bindViewOptions(WindowClass& cls);
// The image commands without their dialogs.
void bindImageCommands(WindowClass& cls);
// window.commands() and window.runCommand(name), and the handlers' names
// that plugins have always called.
void bindCommands(WindowClass& cls);

}  // namespace qorl::editor
