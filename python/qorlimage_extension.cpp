// `qorlimage` as an extension file beside the executable, loaded through the
// extension table when a plugin imports it.
#include <pybind11/pybind11.h>

#include "python/qorlimage_module.h"

PYBIND11_MODULE(qorlimage, m) { qorl::python::bindQorlImageModule(m); }
