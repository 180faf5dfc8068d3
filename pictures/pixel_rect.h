// A rectangle of pixels, counted from a picture's top-left corner.
#pragma once

#include <cstdint>

namespace qorl::pictures {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  int64_t area() const { return empty() ? 0 : int64_t(w) * h; }
  bool operator==(const PixelRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

}  // namespace qorl::pictures
