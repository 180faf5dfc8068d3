// How the view shows the document: state of the window, not of the document
// (never saved with it, never undone). Toolkit-free, so that it can be kept
// in the settings file as it stands.
#pragma once

#include "render/drawing.h"
#include "render/onion_skin.h"
#include "render/view_background.h"

namespace qorl {

struct ViewOptions {
  // Onion skin (View > Onion skin), and how many frames it shows on each
  // side (0..kMaxOnionFrames), remembered while it is off.
  bool onionSkin = false;
  int framesBefore = 1;
  int framesAfter = 1;
  // Linear filtering; off draws with the nearest texel (square pixels).
  bool smoothScaling = true;
  ViewBackground background;

  TextureFilter filter() const { return smoothScaling ? TextureFilter::Linear : TextureFilter::Nearest; }
};

}  // namespace qorl
