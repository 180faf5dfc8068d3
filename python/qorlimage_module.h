// The Python module `qorlimage`: pictures in and out for plugin code, and
// frames rendered as the editor's view draws them. See bindQorlImageModule.
#pragma once

#include <pybind11/pybind11.h>

namespace qorl::python {

// Fills `m` with the module's functions. Pixels are RGBA bytes, rows bottom
// first (as documents store images); animations and frames count from 0.
// Bad arguments and unreadable pictures raise ValueError, files that cannot
// be read or written OSError (with errno and the file name), a missing
// display for rendering RuntimeError.
void bindQorlImageModule(pybind11::module_& m);

}  // namespace qorl::python
