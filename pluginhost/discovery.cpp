#include "pluginhost/discovery.h"

#include <pybind11/pybind11.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/platform.h"
#include "platform/user_folders.h"
#include "pluginhost/plugin_call.h"

namespace py = pybind11;

namespace qorl::plugins {

namespace {

void cantImport(const std::string& entry) {
  // The entry may hold any bytes the file system allows; print them as such.
  std::fwrite("Can't import ", 1, 13, stdout);
  std::fwrite(entry.data(), 1, entry.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string entryBytes(py::handle entry) {
  return py::bytes(py::module_::import("os").attr("fsencode")(entry));
}

// Why a plugin is refused, as the error its import reports.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Imports one plugin directory and lists it; throws when it is refused.
void addPlugin(PluginLists& lists, py::handle root, py::handle entry, size_t pathIndex) {
  py::module_ os = py::module_::import("os");
  py::list path = py::module_::import("sys").attr("path");
  path.insert(pathIndex, os.attr("path").attr("join")(root, entry));
  if (!py::str(entry).attr("isidentifier")().cast<bool>()) {
    throw Refused("'" + std::string(py::str(py::repr(entry))) + "' is not a module name");
  }
  py::object module = py::module_::import("importlib").attr("import_module")(entry);
  if (!py::hasattr(module, "name") || !py::hasattr(module, "type")) return;  // not a plugin: silent
  py::object name = module.attr("name");
  py::object type = module.attr("type");
  for (const PluginKindInfo& kind : kPluginKinds) {
    if (!py::isinstance<py::str>(type) || type.cast<std::string>() != kind.type) continue;
    py::object call = py::getattr(module, kind.call, py::none());
    if (!PyCallable_Check(call.ptr()))
      throw Refused(std::string(std::strchr("aeiou", kind.type[0]) ? "an " : "a ") + kind.type +
                    " needs a callable " + kind.call);
    if (!py::isinstance<py::str>(name)) throw Refused("its name must be a string");
    PluginList& list = lists.of(kind.kind);
    if (list.size() >= kind.capacity) {
      throw Refused("the menus hold no more than " + std::to_string(kind.capacity) + " plugins of type " +
                    kind.type);
    }
    auto plugin = std::make_shared<PluginModule>();
    plugin->module = module;
    plugin->name = name.cast<std::string>();
    list.push_back(std::move(plugin));
    return;
  }
  throw Refused("its type must be 'importer', 'exporter' or 'tool', not " +
                std::string(py::str(py::repr(type))));
}

// Runs discovery over one root; `taken` holds directory names already taken
// (it receives this root's directory names). The root's directories go into
// sys.path at `pathIndex`, each before the ones found earlier.
void discoverRoot(PluginLists& lists, const std::string& rootPath, std::set<std::string>& taken,
                  size_t pathIndex) {
  py::module_ os = py::module_::import("os");
  py::object root = os.attr("fsdecode")(py::bytes(rootPath));
  py::list path = py::module_::import("sys").attr("path");
  path.insert(pathIndex, os.attr("path").attr("join")(root, "common"));

  py::list entries;
  try {
    entries = os.attr("listdir")(root);
  } catch (py::error_already_set& error) {
    if (!error.matches(PyExc_OSError)) throw;
    return;  // no plugins directory: no plugins, and nothing to say
  }
  std::set<std::string> seen;
  for (py::handle entry : entries) {
    const std::string name = entryBytes(entry);
    if (name == "common") continue;
    if (!os.attr("path").attr("isdir")(os.attr("path").attr("join")(root, entry)).cast<bool>()) continue;
    seen.insert(name);
    if (taken.count(name)) continue;  // hidden by an earlier root's plugin
    const bool listed =
        callPlugin("importing plugin " + name, [&] { addPlugin(lists, root, entry, pathIndex); });
    if (!listed) cantImport(name);
  }
  taken.insert(seen.begin(), seen.end());
}

bool sameDirectory(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

PluginRoots defaultPluginRoots() {
  PluginRoots roots;
  roots.user = platform::qorl_user_path(platform::UserFolder::data, "plugins");
  roots.bundled = platform::beside_program("plugins");
  return roots;
}

PluginLists discoverPlugins(const PluginRoots& roots) {
  PluginLists lists;
  std::set<std::string> taken;
  // Errors outside any one plugin (sys.path not a list, say) end discovery
  // with the plugins found so far.
  callPlugin("plugin discovery", [&] {
    const size_t before = py::list(py::module_::import("sys").attr("path")).size();
    std::vector<const std::string*> scanned;
    for (const std::string* root : {&roots.working, &roots.user, &roots.bundled}) {
      if (root->empty()) continue;
      bool seen = false;
      for (const std::string* earlier : scanned) seen = seen || sameDirectory(*earlier, *root);
      if (seen) continue;
      // Each root's directories go behind the earlier roots', so that their
      // modules (those of their `common` too) come first for every plugin.
      const size_t now = py::list(py::module_::import("sys").attr("path")).size();
      discoverRoot(lists, *root, taken, now > before ? now - before : 0);
      scanned.push_back(root);
    }
  });
  return lists;
}

}  // namespace qorl::plugins
