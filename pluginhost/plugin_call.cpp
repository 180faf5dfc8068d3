#include "pluginhost/plugin_call.h"

#include <pybind11/pybind11.h>

#include <cstdio>
#include <exception>

namespace py = pybind11;

namespace qorl::plugins {

namespace {

StatusSink& statusSink() {
  static StatusSink sink;
  return sink;
}

std::string stripped(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Prints a Python error the way the interpreter would; returns its last line.
std::string printPythonError(py::error_already_set& error) {
  py::gil_scoped_acquire gil;
  try {
    py::module_ traceback = py::module_::import("traceback");
    traceback.attr("print_exception")(error.type(), error.value(), error.trace());
    py::module_::import("sys").attr("stderr").attr("flush")();
    py::list lines = traceback.attr("format_exception_only")(error.type(), error.value());
    return lines.empty() ? std::string(error.what()) : stripped(py::str(lines[lines.size() - 1]));
  } catch (py::error_already_set&) {
    // The error cannot be formatted (sys.stderr replaced by something
    // broken, say): its plain text still tells what went wrong.
    std::fprintf(stderr, "%s\n", error.what());
    return stripped(error.what());
  }
}

// What a plugin printed is still in Python's own buffers (block-buffered
// when the output is a pipe); it goes out before anything said about the
// plugin, which is written through the C streams.
void flushPythonOutput() noexcept {
  if (!Py_IsInitialized()) return;
  try {
    py::gil_scoped_acquire gil;
    py::module_ sys = py::module_::import("sys");
    for (const char* stream : {"stdout", "stderr"}) {
      try {
        py::object file = sys.attr(stream);
        if (!file.is_none()) file.attr("flush")();
      } catch (py::error_already_set&) {
        // A stream replaced by something without a working flush: its
        // text stays where it is.
      }
    }
  } catch (...) {
  }
}

}  // namespace

void setStatusSink(StatusSink sink) { statusSink() = std::move(sink); }

std::string printCurrentError(const std::string& where) noexcept {
  flushPythonOutput();
  std::string line;
  try {
    throw;
  } catch (py::error_already_set& error) {
    std::fprintf(stderr, "Error in %s:\n", where.c_str());
    std::fflush(stderr);
    try {
      line = printPythonError(error);
    } catch (...) {
      line = "a Python error that could not be printed";
      std::fprintf(stderr, "(%s)\n", line.c_str());
    }
  } catch (const std::exception& error) {
    line = error.what();
    std::fprintf(stderr, "Error in %s: %s\n", where.c_str(), error.what());
  } catch (...) {
    line = "unknown error";
    std::fprintf(stderr, "Error in %s: %s\n", where.c_str(), line.c_str());
  }
  std::fflush(stderr);
  return line;
}

bool callPlugin(const std::string& where, const std::function<void()>& body) noexcept {
  std::string line;
  try {
    py::gil_scoped_acquire gil;
    try {
      body();
      return true;
    } catch (...) {
      // Still inside the lock: a Python error's objects are released here.
      line = printCurrentError(where);
    }
  } catch (...) {
    line = printCurrentError(where);
  }
  try {
    if (statusSink()) statusSink()(where + ": " + line);
  } catch (...) {
    printCurrentError("showing an error in the status bar");
  }
  return false;
}

}  // namespace qorl::plugins
