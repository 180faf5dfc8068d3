// The module `qorl` built into a program that embeds the interpreter (the
// GUI tests); the editor ships it in its extension file (qorl_extension.cpp).
#include <pybind11/embed.h>

#include "editor/qorl_module.h"

PYBIND11_EMBEDDED_MODULE(qorl, m) { qorl::editor::bindQorlModule(m); }
