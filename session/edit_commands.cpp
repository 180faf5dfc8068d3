/*
 * Two Edit commands that question the user through the context's host before changing the session.
 * A Cancel at any question (an empty answer) returns with nothing changed. Durations are asked
 * once, starting from the current frame's own.
 */
#include "session/edit_commands.h"

#include <string>
#include <vector>

#include "model/frame_timing.h"
#include "session/editor_session.h"

namespace qorl {

void insertInbetweensAsked(CommandContext& context) {
  constexpr const char* kCaption = "Insert in-betweens";
  EditorSession& session = context.session;
  // Checked before any question, since insertInbetweens throws without a next frame.
  if (!session.hasNextFrame()) {
    context.host.showMessage(
        "In-betweens go between the current frame and the next one: choose a frame that is not the last.",
        kCaption);
    return;
  }
  const auto count =
      context.host.askNumber("How many frames between this frame and the next?", kCaption, 1, 1, 100);
  if (!count) return;
  // Passed on as written, so they must match the easing names insertInbetweens accepts; the chosen
  // index picks one.
  static const std::vector<std::string> easings = {"linear", "ease in", "ease out", "ease in-out"};
  const auto easing = context.host.askChoice("Easing:", kCaption, easings);
  if (!easing) return;
  session.insertInbetweens(static_cast<int>(*count), easings[*easing]);
}

void setFrameDurationsAsked(CommandContext& context) {
  EditorSession& session = context.session;
  const Value* current = session.currentFrame();
  // No current frame, no starting duration to offer.
  if (!current) return;
  const auto milliseconds = context.host.askNumber(
      "Duration of every frame of this animation, in milliseconds (1 to 65535):", "Set frame durations",
      static_cast<long>(frameDuration(*current)), kMinFrameDurationMs, kMaxFrameDurationMs);
  if (milliseconds) session.setAllDurations(*milliseconds);
}

}  // namespace qorl
