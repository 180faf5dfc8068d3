// The Plugins and Help menu commands: running a plugin, repeating the last
// plugin command, reloading every plugin, and a plugin's help text. Every
// call into plugin code goes through qorl::plugins::callPlugin.
#include "editor/plugin_commands.h"

#include <pybind11/pybind11.h>

#include <stdexcept>

#include "editor/dialogs.h"
#include "editor/mainframe.h"
#include "editor/qorl_module.h"
#include "editor/scrolled_message_dialog.h"
#include "pluginhost/plugin_call.h"
#include "pluginhost/plugin_module.h"
#include "python/sprite_module.h"

namespace py = pybind11;

namespace qorl::editor {

namespace {

using qorl::plugins::PluginKind;
using qorl::plugins::PluginKindInfo;

struct PluginSlot {
  const PluginKindInfo* kind;
  std::shared_ptr<qorl::PluginModule> plugin;
};

// The plugin behind a Plugins menu id (help = false) or Help menu id.
PluginSlot pluginFor(qorlMainFrame& frame, int id, bool help) {
  const PluginKindInfo* kind = help ? qorl::plugins::kindOfHelpId(id) : qorl::plugins::kindOfMenuId(id);
  if (kind) {
    const qorl::PluginList& list = frame.pluginsOf(kind->kind);
    const size_t position = static_cast<size_t>(id - (help ? kind->helpFirst : kind->menuFirst));
    if (position < list.size()) return PluginSlot{kind, list[position]};
  }
  throw std::invalid_argument(std::string("no plugin ") + (help ? "help" : "command") + " has the id " +
                              std::to_string(id));
}

// An importer's true result becomes the document through the same checked
// set-up as Open: anything but a sound Sprite is an error and changes
// nothing. It replaces a document with unsaved changes only once the user
// agrees (the step keeps the old one for undo all the same).
void takeImportedDocument(qorlMainFrame& frame, py::handle result) {
  py::module_::import("sprite");  // registers the type
  if (!py::isinstance<qorl::Sprite>(result)) {
    throw std::invalid_argument(std::string("getSprite gave a ") + Py_TYPE(result.ptr())->tp_name +
                                ", which is not a sprite.Sprite");
  }
  // A broken result is refused before anyone is asked.
  frame.session.setDocument(qorl::python::spriteFromPython(result),
                            [&] { return frame.session.confirmDiscard(); });
}

// A plugin that failed; its error has been reported already.
struct PluginFailed {};

// Runs one plugin command as one undo step: what the plugin changed is
// undone in one go, and a plugin that fails has its changes rolled back.
// This is the one place a plugin's getSprite, saveSprite or execute is
// called from; what a plugin command changes in the document is done here.
void runPlugin(qorlMainFrame& frame, const PluginSlot& slot, bool repeated) {
  try {
    frame.session.runStep(
        slot.plugin->name,
        [&] {
          const bool ran = qorl::plugins::callPlugin("plugin \"" + slot.plugin->name + "\"", [&] {
            py::object window = pythonWindow(&frame);
            py::object call = slot.plugin->module.attr(slot.kind->call);
            py::list args;
            args.append(window);
            if (slot.kind->kind == PluginKind::Exporter) {
              args.append(frame.sprite ? qorl::python::spriteToPython(frame.sprite) : py::none());
            }
            if (repeated) args.append(1);
            py::object result = call(*args);
            if (slot.kind->kind != PluginKind::Importer) return;
            const int truth = PyObject_IsTrue(result.ptr());
            if (truth < 0) throw py::error_already_set();
            if (truth) takeImportedDocument(frame, result);
          });
          if (!ran) throw PluginFailed{};
        },
        true);
  } catch (const PluginFailed&) {
    // Reported by callPlugin; the document is as it was before the call.
  }
}

std::vector<std::string> pluginNames(const PluginList& plugins) {
  std::vector<std::string> names;
  for (const auto& plugin : plugins) names.push_back(plugin->name);
  return names;
}

}  // namespace

void runPluginCommand(qorlMainFrame& frame, int id) {
  const PluginSlot slot = pluginFor(frame, id, false);
  frame.lastplug = id;  // before the call: a failing plugin can be repeated
  runPlugin(frame, slot, false);
}

void repeatPlugin(qorlMainFrame& frame) {
  if (frame.lastplug < ID_PLUGIN_IMPORT_FIRST) return;
  runPlugin(frame, pluginFor(frame, frame.lastplug, false), true);
}

void runChosenPlugin(qorlMainFrame& frame, PluginKind kindOf) {
  const PluginKindInfo& info = plugins::pluginKind(kindOf);
  const PluginList& plugins = frame.pluginsOf(kindOf);
  const std::string kind = info.type;
  const char* caption = kindOf == PluginKind::Importer ? "Import" : "Export";
  if (plugins.empty()) {
    showMessage(&frame, "There is no " + kind + " plugin.", caption);
    return;
  }
  const auto chosen = askChoice(&frame, "Choose the " + kind + ":", caption, pluginNames(plugins));
  if (chosen) runPluginCommand(frame, info.menuFirst + static_cast<int>(*chosen));
}

void showPluginHelp(qorlMainFrame& frame, int id) {
  const PluginSlot slot = pluginFor(frame, id, true);
  std::string name = slot.plugin->name;
  std::string doc = "No documentation.";
  // The module's current name and doc (a reload may have changed them).
  qorl::plugins::callPlugin("help of plugin \"" + name + "\"", [&] {
    py::object module = slot.plugin->module;
    py::object pyName = py::getattr(module, "name", py::none());
    if (py::isinstance<py::str>(pyName)) name = pyName.cast<std::string>();
    py::object pyDoc = py::getattr(module, "doc", py::none());
    if (!pyDoc.is_none()) doc = py::str(pyDoc).cast<std::string>();
  });
  qorlScrolledMessageDialog dialog(&frame, wxString::FromUTF8(doc),
                                   "\"" + wxString::FromUTF8(name) + "\" Documentation");
  dialog.ShowModal();
}

void reloadPlugins(qorlMainFrame& frame) {
  for (const auto* list : {&frame.importplugins, &frame.exportplugins, &frame.toolplugins}) {
    for (const auto& plugin : *list) {
      const bool reloaded = qorl::plugins::callPlugin("reloading plugin \"" + plugin->name + "\"", [&] {
        py::module_::import("importlib").attr("reload")(plugin->module);
      });
      if (!reloaded) return;  // the plugins after a failing one keep their code
    }
  }
}

}  // namespace qorl::editor

void qorlMainFrame::pluginmenu(wxCommandEvent& event) {
  qorl::editor::runPluginCommand(*this, event.GetId());
}
void qorlMainFrame::pluginmenuRepeat(wxCommandEvent&) { runCommand("pluginmenuRepeat"); }
void qorlMainFrame::helpmenu(wxCommandEvent& event) { qorl::editor::showPluginHelp(*this, event.GetId()); }
void qorlMainFrame::reload(wxCommandEvent&) { runCommand("reload"); }
