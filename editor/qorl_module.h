// The Python module `qorl`: the editor as plugin code sees it.
//
//   qorl.main_window()          the main window object (None when there is none)
//   qorl.call_after(fn, *args)  runs fn(*args) once the event loop is next idle
//   qorl.askOpenPath / askSavePath / askText / askNumber / message
//   qorl.queue_dialog_answers(*answers)   answers for the next dialogs
//
// The window object wraps the C++ main window, which stays C++-owned: once
// the window is gone (or closing), every use of the object raises
// RuntimeError. docs/plugins.md documents the module for plugin authors.
#pragma once

#include <pybind11/pybind11.h>

class qorlMainFrame;

namespace qorl::editor {

// Defines the module's contents in `m` (made a module elsewhere, in one line:
// editor/qorl_extension.cpp).
void bindQorlModule(pybind11::module_& m);

// The window qorl.main_window() gives: the last main window finished
// construction and not yet destroyed.
qorlMainFrame* liveMainWindow();
void mainWindowCreated(qorlMainFrame* frame);
// From the window's destructor: its Python objects raise from here on.
void mainWindowDestroyed(qorlMainFrame* frame);

// The Python object standing for `frame`: the one handed to plugins.
pybind11::object pythonWindow(qorlMainFrame* frame);

}  // namespace qorl::editor
