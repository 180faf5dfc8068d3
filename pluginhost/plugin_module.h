// A plugin the editor found in its plugins directory: the imported Python
// module and the menu label it gave itself.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace qorl {

// Hidden like the pybind11 types it holds.
struct __attribute__((visibility("hidden"))) PluginModule {
  pybind11::object module;  // the imported module; its calls go through it
  std::string name;         // the module's `name` when it was discovered
};

}  // namespace qorl
