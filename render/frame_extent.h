// How far the pictures of one frame reach, worked out from the document
// alone, without GL: picture sizes are chosen (fitted frames, sheet cells,
// a thumbnail's area) before any context exists. The drawing places each
// image centred on its subframe's position, scaled by its scales; this is
// the box around those images.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "model/record_fields.h"

namespace qorl {

class Sprite;
class Value;

// A subframe's fields as numbers, in the order of kSubframeFields, as the
// drawing and the extent read them; SpriteError for a field that is not a
// number.
using SubframeNumbers = std::array<double, kSubframeFields.size()>;
SubframeNumbers readSubframeNumbers(const Value& subframe);

// A rectangle in sprite pixels, x growing to the right and y downwards, as
// subframe positions do.
struct SpriteRect {
  double left, top, right, bottom;
};

// Widening of each image's box, in image pixels on every side. Half a pixel
// holds the image wherever the odd slack of its power-of-two texture shifts
// it; a whole pixel also holds the half texel that linear filtering spreads
// past its edge when it is drawn magnified or between pixels.
constexpr double kCentringMargin = 0.5;
constexpr double kFilteringMargin = 1.0;

// The smallest rectangle holding the box of every image that frame `frame`
// of animation `animation` shows: (x, y) plus or minus |scale| times (half
// the image's size plus `margin`) in each direction. Subframes that show no
// pixels are left out (a negative "imageNum", an image without pixels, a
// scale of 0); empty when nothing is left. Animation and frame count from 0.
// Throws as drawing the frame would: std::out_of_range for a missing
// animation, frame or image, SpriteError for a record or field that cannot
// be drawn.
std::optional<SpriteRect> frameExtent(const Sprite& sprite, int64_t animation, int64_t frame,
                                      double margin = kCentringMargin);

}  // namespace qorl
