// The built-in module `qorl`, kept whole in the executable.
#include <pybind11/embed.h>

#include "ui/qorl_module.h"

PYBIND11_EMBEDDED_MODULE(qorl, m) { qorl::ui::bindQorlModule(m); }
