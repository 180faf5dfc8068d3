// What a 1-bit alpha format (GIF) does to partly transparent pixels: below
// alpha 128 they vanish, from 128 on they turn solid. A matte colour blends
// their colour over the background they will be shown on first, so that
// the edges and shadows that stay look right there.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/gif_frame_plan.h"
#include "pictures/picture_io.h"

namespace qorl::pictures {

struct MatteColour {
  uint8_t red = 0, green = 0, blue = 0;
};

// Partly transparent pixels (alpha 1 to 254) of all frames the threshold
// drops (alpha below it) and makes solid (at or above it).
struct ThresholdedPixels {
  uint64_t dropped = 0;
  uint64_t madeSolid = 0;
};
ThresholdedPixels countThresholded(const std::vector<Picture>& frames);

// Every partly transparent pixel's colour becomes its colour over `matte`
// at its alpha (rounded); alpha stays.
void blendOverMatte(std::vector<Picture>& frames, MatteColour matte);

}  // namespace qorl::pictures
