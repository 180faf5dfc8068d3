// The glue every module for plugins shares (`sprite`, `qorlimage`, `qorl`):
// one translation of the project's C++ failures into Python exceptions, so
// that the same failure raises the same type from every module, and one
// reading of path arguments.
//
//   C++ failure                                    Python exception
//   std::system_error, RegularFileError            OSError, the subclass for
//     (a file that cannot be read or written)        its errno (FileNotFoundError,
//                                                     PermissionError...), with
//                                                     errno and, when given, filename
//   SpriteError, SpriteFileError (a damaged        sprite.SpriteError (a ValueError)
//     or refused document)
//   std::invalid_argument, std::out_of_range       ValueError
//     (a bad argument)
//
// A module with failures of its own catches those first and passes the
// rest on (see translateErrors). Call everything here with the interpreter
// lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "python/sprite_module.h"

namespace qorl::python {

// Sets the Python exception for the C++ exception being handled (call it
// inside a catch block) and returns true; returns false, setting nothing,
// for an exception that is none of the above. `filename`, when not null, is
// the file the failing call worked on, given to OSError.
QORL_PYTHON_API bool setPythonError(const std::string* filename = nullptr);

// Runs `body`; a failure of the table above leaves as its Python exception
// (pybind11::error_already_set), anything else as it came.
template <class Body>
auto translateErrors(Body&& body, const std::string* filename = nullptr) -> decltype(body()) {
  try {
    return body();
  } catch (const pybind11::error_already_set&) {
    throw;
  } catch (const std::exception&) {
    if (!setPythonError(filename)) throw;
  }
  throw pybind11::error_already_set();
}

// The type object of sprite.SpriteError (importing `sprite` when needed).
QORL_PYTHON_API pybind11::object spriteErrorType();

// A path argument (str, bytes or os.PathLike) as the file system's bytes.
// TypeError for anything else.
QORL_PYTHON_API std::string pathArgument(pybind11::handle path);

// Registers SpriteError in the module being bound (`sprite` only).
void registerSpriteError(pybind11::module_& m);

}  // namespace qorl::python
