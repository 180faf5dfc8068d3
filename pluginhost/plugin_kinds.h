// The kinds of plugin, in one table that discovery and the editor's menus
// both read: what a module's `type` says, the callable that runs it, how
// many of the kind the menus hold, and the menu ids the kind takes.
//
// Plugins menu: importers 310.., exporters 350.., tools 380..; Help menu:
// 400.., 500.., 600... Kinds are listed in discovery's and the menus' order.
#pragma once

#include <cstddef>

namespace qorl::plugins {

enum class PluginKind { Importer, Exporter, Tool };

struct PluginKindInfo {
  PluginKind kind;
  const char* type;  // the module's `type`
  const char* call;  // the callable that runs it: call(window[, document][, 1])
  size_t capacity;   // plugins of the kind the Plugins menu has ids for
  int menuFirst;     // Plugins menu id of the first one
  int helpFirst;     // Help menu id of the first one
  int helpEnd;       // first id past the kind's Help menu range
};

inline constexpr PluginKindInfo kPluginKinds[] = {
    {PluginKind::Importer, "importer", "getSprite", 40, 310, 400, 500},
    {PluginKind::Exporter, "exporter", "saveSprite", 30, 350, 500, 600},
    {PluginKind::Tool, "tool", "execute", 20, 380, 600, 700},
};

constexpr const PluginKindInfo& pluginKind(PluginKind kind) { return kPluginKinds[static_cast<int>(kind)]; }

// The kind whose Plugins menu range holds `id`, or null.
constexpr const PluginKindInfo* kindOfMenuId(int id) {
  for (const PluginKindInfo& k : kPluginKinds)
    if (id >= k.menuFirst && id < k.menuFirst + static_cast<int>(k.capacity)) return &k;
  return nullptr;
}

// The kind whose Help menu range holds `id`, or null.
constexpr const PluginKindInfo* kindOfHelpId(int id) {
  for (const PluginKindInfo& k : kPluginKinds)
    if (id >= k.helpFirst && id < k.helpEnd) return &k;
  return nullptr;
}

// The Plugins menu ranges follow one another without overlap, the tools'
// ending below the Help menu's first id.
static_assert(kPluginKinds[0].menuFirst + 40 == kPluginKinds[1].menuFirst);
static_assert(kPluginKinds[1].menuFirst + 30 == kPluginKinds[2].menuFirst);
static_assert(kPluginKinds[2].menuFirst + 20 == kPluginKinds[0].helpFirst);

}  // namespace qorl::plugins
