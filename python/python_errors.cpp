/*
 * Translates the C++ exception being handled into the matching Python exception. `setPythonError`
 * rethrows the current exception and picks a branch by type: errno failures become an OSError
 * whose subclass Python chooses, document failures become the `sprite` module's SpriteError, and
 * bad arguments become ValueError. `registerSpriteError` must run while `sprite` is bound;
 * `spriteErrorType` imports `sprite` to make that happen when needed. `pathArgument` turns
 * path-like arguments into file-system bytes through `os.fsencode`.
 */
#include "python/python_errors.h"

#include <stdexcept>
#include <system_error>

#include "format/regular_file.h"
#include "format/sprite_file.h"

namespace py = pybind11;

namespace qorl::python {

namespace {

// sprite.SpriteError, once `sprite` is bound; a borrowed type object that
// lives as long as the module.
PyObject* gSpriteError = nullptr;

void setOSError(int code, const char* text, const std::string* filename) {
  // OSError(errno, text[, filename]) makes the subclass for the number.
  const py::object error =
      filename ? py::handle(PyExc_OSError)(code, text,
                                           py::module_::import("os").attr("fsdecode")(py::bytes(*filename)))
               : py::handle(PyExc_OSError)(code, text);
  // The error is raised with the instance's own type, so the subclass Python picked for the errno
  // (FileNotFoundError and so on) is what callers catch.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

}  // namespace

void registerSpriteError(py::module_& m) {
  // The static reference registers the type once; later calls reuse it.
  static py::exception<SpriteError>& type =
      py::register_exception<SpriteError>(m, "SpriteError", PyExc_ValueError);
  gSpriteError = type.ptr();
}

py::object spriteErrorType() {
  // Importing `sprite` runs its initialisation, which is expected to call registerSpriteError and
  // fill the pointer in.
  if (!gSpriteError) py::module_::import("sprite");
  if (!gSpriteError) throw std::logic_error("the sprite module did not register SpriteError");
  return py::reinterpret_borrow<py::object>(gSpriteError);
}

bool setPythonError(const std::string* filename) {
  try {
    // Rethrows the exception currently being handled so the catch clauses can match its type. The
    // clauses are tried in order, so the first matching type decides the Python exception.
    throw;
  } catch (const RegularFileError& e) {
    setOSError(e.code(), e.what(), filename);
  } catch (const std::system_error& e) {
    setOSError(e.code().value(), e.what(), filename);
  } catch (const SpriteError& e) {
    PyErr_SetString(spriteErrorType().ptr(), e.what());
  } catch (const SpriteFileError& e) {
    PyErr_SetString(spriteErrorType().ptr(), e.what());
  } catch (const std::invalid_argument& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const std::out_of_range& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (...) {
    return false;
  }
  return true;
}

std::string pathArgument(py::handle path) {
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

}  // namespace qorl::python
