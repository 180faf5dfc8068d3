// The `sprite` module built into a program that embeds the interpreter
// (tests): registered before the interpreter starts.
#include <pybind11/embed.h>

#include "python/sprite_module.h"

PYBIND11_EMBEDDED_MODULE(sprite, m) { qorl::python::bindSpriteModule(m); }
