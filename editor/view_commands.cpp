// The View menu: onion skin, filtering, background and zoom. They change
// how the view shows the document, never the document itself.
#include <stdexcept>
#include <string>

#include "editor/actions.h"
#include "editor/dialogs.h"
#include "editor/mainframe.h"
#include "editor/view_zoom.h"
#include "render/drawing.h"
#include "render/frame_extent.h"
#include "render/onion_skin.h"
#include "render/view_background.h"

using namespace qorl::ui;

namespace {

void checkOnionCount(int n, const char* which) {
  if (n < 0 || n > qorl::kMaxOnionFrames)
    throw std::invalid_argument(std::string("the onion skin shows 0 to ") +
                                std::to_string(qorl::kMaxOnionFrames) + " frames " + which + ", not " +
                                std::to_string(n));
}

}  // namespace

void qorlMainFrame::drawViewPicture() {
  qorl::drawViewBackground(viewOptions.background);
  if (!sprite) return;
  const qorl::Sprite& shown = *sprite;  // the constant face: drawing is no change
  const qorl::List& anims = shown.animations();
  const int a = session.animIndex();
  if (a < 0 || a >= static_cast<int>(anims.size())) return;
  if (anims[a].asList().empty()) return;
  // The frame index is not checked here: the drawing decides what an index
  // past the animation's end shows.
  const int64_t frame = session.frameIndex();
  const qorl::TextureFilter filter = viewOptions.filter();
  // Playback shows the motion itself: no onion skin while it runs.
  if (viewOptions.onionSkin && !animating)
    qorl::drawOnionSkin(shown, a, frame, viewOptions.framesBefore, viewOptions.framesAfter, filter);
  qorl::draw(shown, a, frame, qorl::DrawStyle{filter});
}

void qorlMainFrame::setOnionSkin(bool on, int before, int after) {
  checkOnionCount(before, "before");
  checkOnionCount(after, "after");
  viewOptions.onionSkin = on;
  viewOptions.framesBefore = before;
  viewOptions.framesAfter = after;
  syncMenuChecks(*this);
  updateDisplay();
}

void qorlMainFrame::setSmoothScaling(bool on) {
  viewOptions.smoothScaling = on;
  syncMenuChecks(*this);
  updateDisplay();
}

void qorlMainFrame::setViewBackground(const qorl::ViewBackground& background) {
  viewOptions.background = background;
  syncMenuChecks(*this);
  updateDisplay();
}

void qorlMainFrame::setViewZoom(double zoom) {
  glcanvas->zoom = zoom;
  updateDisplay();
}

void qorlMainFrame::toggleOnionSkin(wxCommandEvent&) {
  setOnionSkin(!viewOptions.onionSkin, viewOptions.framesBefore, viewOptions.framesAfter);
}

void qorlMainFrame::onionFramesBefore(wxCommandEvent& event) {
  setOnionSkin(viewOptions.onionSkin, event.GetId() - ID_ONION_BEFORE_0, viewOptions.framesAfter);
}

void qorlMainFrame::onionFramesAfter(wxCommandEvent& event) {
  setOnionSkin(viewOptions.onionSkin, viewOptions.framesBefore, event.GetId() - ID_ONION_AFTER_0);
}

void qorlMainFrame::toggleSmoothScaling(wxCommandEvent&) { setSmoothScaling(!viewOptions.smoothScaling); }

void qorlMainFrame::chooseBackground(wxCommandEvent& event) {
  using Kind = qorl::ViewBackground::Kind;
  qorl::ViewBackground background = viewOptions.background;
  switch (event.GetId()) {
    case ID_BACKGROUND_BLACK:
      background.kind = Kind::Black;
      break;
    case ID_BACKGROUND_CHECKERBOARD:
      background.kind = Kind::Checkerboard;
      break;
    case ID_BACKGROUND_COLOUR: {
      // The radio item already shows Colour: a cancel puts the menu back.
      syncMenuChecks(*this);
      const auto colour = askColour(this, viewOptions.background.colour);
      if (!colour) return;
      background.kind = Kind::Colour;
      background.colour = *colour;
      break;
    }
    default:
      return;
  }
  setViewBackground(background);
}

void qorlMainFrame::zoomIn(wxCommandEvent&) {
  setViewZoom(zoomedIn(glcanvas->zoom, glcanvas->GetClientSize().y));
}

void qorlMainFrame::zoomOut(wxCommandEvent&) {
  setViewZoom(zoomedOut(glcanvas->zoom, glcanvas->GetClientSize().y));
}

void qorlMainFrame::actualSize(wxCommandEvent&) {
  setViewZoom(zoomForScale(1.0, glcanvas->GetClientSize().y));
}

void qorlMainFrame::fitFrame(wxCommandEvent&) {
  if (!sprite) return;
  // A frame that cannot be drawn has no extent to fit: the drawing reports it.
  std::optional<qorl::SpriteRect> extent;
  try {
    extent = qorl::frameExtent(*sprite, session.animIndex(), session.frameIndex());
  } catch (const std::exception&) {
    return;
  }
  if (const auto zoom = fittingZoom(extent)) setViewZoom(*zoom);
}
