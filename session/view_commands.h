// The View menu's commands: onion skin, filtering, background and zoom.
// They change how the view shows the document, never the document itself.
#pragma once

#include "session/command_registry.h"

namespace qorl {

// Background > Colour...: asks for the colour; a cancel keeps the old background.
void chooseBackgroundColour(CommandContext& context);
void zoomIn(CommandContext& context);
void zoomOut(CommandContext& context);
void actualSize(CommandContext& context);
// Shows the whole current frame; nothing for a frame that cannot be drawn.
void fitFrame(CommandContext& context);

}  // namespace qorl
