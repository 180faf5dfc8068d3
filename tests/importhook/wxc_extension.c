/* A native extension for the import-hook tests: loaded as the submodule
 * `hookpkg.wxc` through the extension table. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

static PyObject* answer(PyObject* self, PyObject* unused) {
  (void)self;
  (void)unused;
  return PyLong_FromLong(42);
}

static PyMethodDef wxc_methods[] = {
    {"answer", answer, METH_NOARGS, NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef wxc_module = {
    PyModuleDef_HEAD_INIT, "wxc", NULL, -1, wxc_methods, NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit_wxc(void) { return PyModule_Create(&wxc_module); }
