// Plugin discovery: the plugins directory of the working directory, then the
// user's own ($XDG_DATA_HOME/qorl/plugins), then the plugins bundled beside
// the executable. Runs while the main window is being built, before any of
// its windows exist.
//
// Each root holds one directory per plugin plus `common` (shared modules,
// never a plugin). For each directory, in the order the listing gives them,
// the directory goes first on sys.path and the module named like it is
// imported. A module with `name` and `type` is listed by kind when it has
// the matching callable; one without `name` or `type` is passed over
// silently; any other outcome (a wrong kind, a missing callable, an error in
// its import, a name that is no module name, a full id range) prints
// "Can't import " + the directory name on standard output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pluginhost/plugin_kinds.h"
#include "pluginhost/plugin_module.h"

namespace qorl::plugins {

using PluginList = std::vector<std::shared_ptr<PluginModule>>;

struct PluginLists {
  PluginList importplugins;
  PluginList exportplugins;
  PluginList toolplugins;

  // The list of a kind (plugin_kinds.h).
  PluginList& of(PluginKind kind) {
    return kind == PluginKind::Importer   ? importplugins
           : kind == PluginKind::Exporter ? exportplugins
                                          : toolplugins;
  }
  const PluginList& of(PluginKind kind) const { return const_cast<PluginLists*>(this)->of(kind); }
};

struct PluginRoots {
  std::string working = "plugins";  // relative: the working directory's
  std::string user;                 // the user's own; empty: none
  std::string bundled;              // beside the executable; empty: none
};

// The working directory's `plugins`; the user's, $XDG_DATA_HOME/qorl/plugins
// (~/.local/share/qorl/plugins when that is unset or not an absolute path);
// then `plugins` beside the running executable.
PluginRoots defaultPluginRoots();

// Imports and sorts the plugins of the three roots, in that order. A root
// adds only directories whose names no earlier root has (those are hidden),
// and is skipped when it is an earlier root itself. sys.path then begins
// with the working root's plugin directories (the last found first) and its
// `common`, then the user root's and the bundled root's in the same way,
// then what was there before. A missing or unreadable root gives no plugins
// and no message. Holds the interpreter lock itself.
PluginLists discoverPlugins(const PluginRoots& roots);

}  // namespace qorl::plugins
