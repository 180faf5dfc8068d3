// The interpreter imports the codec package while it initialises, before any
// import hook exists and with the system's library directory out of reach.
// These modules are served from the archive through the interpreter's table
// of frozen modules; every other module comes through the import hook.
#pragma once

#include <Python.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/archive.h"

namespace qorl {

class StartupModules {
 public:
  // Extracts the modules' compiled entries (suffix chosen by optimize) and
  // builds the table. False when one is missing, damaged or compiled by
  // another interpreter version.
  bool load(const ArchiveView& view, std::int32_t optimize);

  // Terminated table for PyImport_FrozenModules; valid while this object lives.
  const struct _frozen* table() const { return entries_.data(); }

 private:
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<HeapBuffer>> buffers_;
  std::vector<struct _frozen> entries_;
};

}  // namespace qorl
