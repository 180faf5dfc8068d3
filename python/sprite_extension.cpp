// The `sprite` module as an extension file beside the executable, loaded
// through the extension table; its contents live in the shared document
// library.
#include <pybind11/pybind11.h>

#include "python/sprite_module.h"

PYBIND11_MODULE(sprite, m) { qorl::python::bindSpriteModule(m); }
