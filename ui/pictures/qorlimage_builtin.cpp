// `qorlimage` built into the executable.
#include <pybind11/embed.h>

#include "ui/pictures/qorlimage_module.h"

PYBIND11_EMBEDDED_MODULE(qorlimage, m) { qorl::python::bindQorlImageModule(m); }
