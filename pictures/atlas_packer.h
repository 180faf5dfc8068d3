// Rectangles packed into one sheet with MaxRects (best short side fit):
// the free space is kept as the maximal empty rectangles, and each
// rectangle, largest first, goes where it leaves the least along its
// shorter side. The sheet is the smallest square (or power-of-two sides)
// found to hold them, cut to what is used. No rotation: engines draw frames
// as they are.
#pragma once

#include <optional>
#include <vector>

#include "pictures/pixel_rect.h"

namespace qorl::pictures {

struct PackRequest {
  std::vector<PixelRect> sizes;  // only w and h are read
  int padding = 0;               // between rectangles, not at the sheet's edges
  bool powerOfTwo = false;       // both sides of the sheet
  int maxSide = 65535;
};

struct Packing {
  std::vector<PixelRect> placed;  // in the order of the request
  int width = 0;
  int height = 0;
};

// std::nullopt when the rectangles cannot share a sheet of maxSide x
// maxSide pixels.
std::optional<Packing> packRectangles(const PackRequest& request);

}  // namespace qorl::pictures
