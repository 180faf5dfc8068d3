/*
 * Changes how the view draws and how far it is zoomed. The session's view setters each copy the
 * current ViewOptions, change one part and pass the whole set through setViewOptions. That is the
 * single place where the onion-skin counts are checked and the observer is told. The free command
 * functions act through the CommandContext's host, asking it for a colour or setting its zoom,
 * which is computed from the current zoom and the view's height, or from the current frame's
 * extent.
 */
#include "session/view_commands.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "render/frame_extent.h"
#include "session/editor_session.h"
#include "session/view_zoom.h"

namespace qorl {

namespace {

// Both onion-skin counts must lie from 0 to kMaxOnionFrames inclusive. The message names which
// count was wrong.
void checkOnionCount(int n, const char* which) {
  if (n < 0 || n > kMaxOnionFrames)
    throw std::invalid_argument(std::string("the onion skin shows 0 to ") + std::to_string(kMaxOnionFrames) +
                                " frames " + which + ", not " + std::to_string(n));
}

}  // namespace

// Both counts are checked before anything is assigned, so a rejected call leaves the options and
// the observer untouched.
void EditorSession::setViewOptions(const ViewOptions& options) {
  checkOnionCount(options.framesBefore, "before");
  checkOnionCount(options.framesAfter, "after");
  viewOptions_ = options;
  observer_.viewOptionsChanged();
  observer_.displayChanged();
}

void EditorSession::setOnionSkin(bool on, int before, int after) {
  // Reading from viewOptions_ keeps smoothing and background as they are; only the onion-skin
  // settings change.
  ViewOptions options = viewOptions_;
  options.onionSkin = on;
  options.framesBefore = before;
  options.framesAfter = after;
  setViewOptions(options);
}

void EditorSession::setSmoothScaling(bool on) {
  ViewOptions options = viewOptions_;
  options.smoothScaling = on;
  setViewOptions(options);
}

void EditorSession::setViewBackground(const ViewBackground& background) {
  ViewOptions options = viewOptions_;
  options.background = background;
  setViewOptions(options);
}

void chooseBackgroundColour(CommandContext& context) {
  EditorSession& session = context.session;
  const auto colour = context.host.askColour(session.viewOptions().background.colour);
  // The radio entry already shows Colour: a cancel puts the menu back.
  if (!colour) return session.setViewBackground(session.viewOptions().background);
  session.setViewBackground(ViewBackground{ViewBackground::Kind::Colour, *colour});
}

void zoomIn(CommandContext& context) {
  // The zoom step depends on the view's current height as well as its zoom.
  context.host.setViewZoom(zoomedIn(context.host.viewZoom(), context.host.viewHeight()));
}

void zoomOut(CommandContext& context) {
  context.host.setViewZoom(zoomedOut(context.host.viewZoom(), context.host.viewHeight()));
}

void actualSize(CommandContext& context) {
  context.host.setViewZoom(zoomForScale(1.0, context.host.viewHeight()));
}

void fitFrame(CommandContext& context) {
  const EditorSession& session = context.session;
  if (!session.hasDocument()) return;
  // A frame that cannot be drawn has no extent to fit: the drawing reports it.
  std::optional<SpriteRect> extent;
  try {
    // Any failure while measuring the frame leaves the zoom unchanged. The same happens when
    // fittingZoom finds no zoom for the extent.
    extent = frameExtent(*session.document(), session.animIndex(), session.frameIndex());
  } catch (const std::exception&) {
    return;
  }
  if (const auto zoom = fittingZoom(extent)) context.host.setViewZoom(*zoom);
}

}  // namespace qorl
