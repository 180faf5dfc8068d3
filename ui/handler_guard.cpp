#include "ui/handler_guard.h"

#include <pybind11/embed.h>

#include <cstdio>
#include <exception>

namespace py = pybind11;

namespace qorl::ui {

namespace {

// Prints a Python error the way the interpreter would. The main loop runs
// inside the entry script, so this thread holds the interpreter; the GIL is
// still taken explicitly in case a handler runs from plain C++ (tests).
void printPythonError(py::error_already_set& error, const char* where) {
  PyGILState_STATE gil = PyGILState_Ensure();
  std::fprintf(stderr, "Error in %s:\n", where);
  try {
    py::module_::import("traceback").attr("print_exception")(error.type(), error.value(), error.trace());
    py::module_::import("sys").attr("stderr").attr("flush")();
  } catch (py::error_already_set& inner) {
    std::fprintf(stderr, "%s\n", error.what());
  }
  PyGILState_Release(gil);
}

}  // namespace

void reportHandlerError(const char* where) noexcept {
  try {
    throw;
  } catch (py::error_already_set& error) {
    try {
      printPythonError(error, where);
    } catch (...) {
      std::fprintf(stderr, "Error in %s: (a Python error that could not be printed)\n", where);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Error in %s: %s\n", where, error.what());
  } catch (...) {
    std::fprintf(stderr, "Error in %s: unknown error\n", where);
  }
  std::fflush(stderr);
}

}  // namespace qorl::ui
