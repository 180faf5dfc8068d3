/*
 * Reports a failed handler through the plugin host's current-error printer.
 */
#include "editor/handler_guard.h"

#include "pluginhost/plugin_call.h"

namespace qorl::editor {

void reportHandlerError(const char* where) noexcept { qorl::plugins::printCurrentError(where); }

}  // namespace qorl::editor
