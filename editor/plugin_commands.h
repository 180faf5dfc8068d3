// The Plugins and Help menus' commands: running a plugin, repeating the
// last plugin command, reloading every plugin, a plugin's help text, and
// File > Import and Export, which run the plugin the user picks by name.
// Every call into plugin code goes through qorl::plugins::callPlugin.
#pragma once

#include "pluginhost/plugin_kinds.h"

class qorlMainFrame;

namespace qorl::editor {

// The plugin behind Plugins menu id `id`, as one undo step.
void runPluginCommand(qorlMainFrame& frame, int id);
void repeatPlugin(qorlMainFrame& frame);
void runChosenPlugin(qorlMainFrame& frame, plugins::PluginKind kind);
// The help text of the plugin behind Help menu id `id`.
void showPluginHelp(qorlMainFrame& frame, int id);
void reloadPlugins(qorlMainFrame& frame);

}  // namespace qorl::editor
