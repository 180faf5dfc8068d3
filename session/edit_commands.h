// The Edit menu's commands that ask before they act.
#pragma once

#include "session/command_registry.h"

namespace qorl {

// Insert in-betweens...: how many frames (1 to 100) and the easing, then
// the frames between the current frame and the next.
void insertInbetweensAsked(CommandContext& context);
// Set frame durations...: one duration for every frame of the current animation.
void setFrameDurationsAsked(CommandContext& context);

}  // namespace qorl
