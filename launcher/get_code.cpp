/*
 * Gives interpreter code two native routes into the archive: get_code returns an entry's raw
 * bytes, and import_archive_module unmarshals a compiled module and runs it. Both read the
 * file-scope bound record, which bind_archive must set before either is called. A missing entry
 * surfaces as KeyError, and any other extraction failure as OSError.
 */
#include "launcher/get_code.h"

#include <marshal.h>

#include <cstring>
#include <string>

namespace qorl {

namespace {

// A null view means nothing is bound; a null index makes every lookup a KeyError.
struct BoundArchive {
  const ArchiveView* view = nullptr;
  PyObject* index = nullptr;
  std::int32_t optimize = 0;
} bound;

PyObject* get_code(PyObject* /*self*/, PyObject* args) {
  const char* name = nullptr;
  // "s" yields a UTF-8 pointer owned by the argument, valid for this call.
  if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
  if (bound.view == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "no archive is open");
    return nullptr;
  }
  HeapBuffer entry;
  if (!read_archive_entry(*bound.view, bound.index, name, entry)) {
    // KeyError is reserved for absence: the import hook takes it as "not here".
    if (!PyErr_Occurred()) PyErr_Format(PyExc_OSError, "cannot extract archive entry '%s'", name);
    return nullptr;
  }
  // The bytes object copies the data, and entry frees its block on return.
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(entry.data()),
                                   static_cast<Py_ssize_t>(entry.length));
}

// The all-null entry ends the table.
PyMethodDef get_code_methods[] = {
    {"get_code", get_code, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

bool has_interpreter_magic(const HeapBuffer& entry) {
  if (entry.length < kCompiledHeaderSize) return false;
  const std::uint32_t magic = QORL_PYTHON_MAGIC;
  for (int i = 0; i < 4; ++i)
    if (entry.data()[i] != static_cast<unsigned char>((magic >> (8 * i)) & 0xFF)) return false;
  return true;
}

void bind_archive(const ArchiveView* view, PyObject* index, std::int32_t optimize) {
  bound.view = view;
  bound.index = index;
  bound.optimize = optimize;
}

std::string compiled_entry_name(const char* module_name, std::int32_t optimize) {
  return std::string(module_name) + (optimize != 0 ? ".pyo" : ".pyc");
}

int import_archive_module(const char* name) {
  if (bound.view == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "no archive is open");
    return 0;
  }
  std::string entry_name = compiled_entry_name(name, bound.optimize);
  HeapBuffer entry;
  if (!read_archive_entry(*bound.view, bound.index, entry_name.c_str(), entry)) {
    if (!PyErr_Occurred())
      PyErr_Format(PyExc_OSError, "cannot extract archive entry '%s'", entry_name.c_str());
    return 0;
  }
  // Code marshalled by another interpreter version may not be loadable safely.
  if (!has_interpreter_magic(entry)) {
    PyErr_Format(PyExc_ImportError, "bad magic number in archive entry '%s'", entry_name.c_str());
    return 0;
  }
  const char* magic = reinterpret_cast<const char*>(entry.data());
  PyObject* code = PyMarshal_ReadObjectFromString(
      magic + kCompiledHeaderSize, static_cast<Py_ssize_t>(entry.length - kCompiledHeaderSize));
  // The buffer is no longer needed once the code object exists, so it is freed before the module
  // runs.
  entry.reset();
  if (code == nullptr) return 0;
  if (!PyCode_Check(code)) {
    Py_DECREF(code);
    PyErr_Format(PyExc_ImportError, "archive entry '%s' holds no code object", entry_name.c_str());
    return 0;
  }
  // The module is registered in sys.modules, so only this new reference is dropped.
  PyObject* module = PyImport_ExecCodeModule(name, code);
  Py_DECREF(code);
  if (module == nullptr) return 0;
  Py_DECREF(module);
  return 1;
}

int register_get_code() {
  PyObject* main_module = PyImport_AddModule("__main__");  // borrowed
  if (main_module == nullptr) return -1;
  // Returns 0, or -1 with an exception set.
  return PyModule_AddFunctions(main_module, get_code_methods);
}

}  // namespace qorl
