// The module `qorl`, exported by the editor's extension file next to
// `qorlapp` (the extension table lists the file under both names).
#include <pybind11/pybind11.h>

#include "editor/qorl_module.h"

PYBIND11_MODULE(qorl, m) { qorl::editor::bindQorlModule(m); }
