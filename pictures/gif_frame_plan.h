// Which part of each frame an animated GIF stores, and what becomes of it
// before the next frame. The screen starts transparent; each frame stores
// only the rectangle in which the screen must change, given the earlier
// frame's disposal: "keep" leaves it on the screen, "clear" makes its
// rectangle transparent again, "previous" puts back what the screen showed
// before it; a frame that uncovers pixels needs one of the last two (a GIF
// frame cannot make a pixel transparent by drawing). Each transition takes
// the disposal that leaves the next frame the least to store. The last frame
// is disposed so that the first, drawn again when the animation loops,
// leaves nothing of it behind.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/picture_io.h"
#include "pictures/pixel_rect.h"

namespace qorl::pictures {

// A frame as the GIF screen shows it, top row first: 0 for a transparent
// pixel (alpha below 128), 0xFF000000 | 0xRRGGBB for an opaque one.
using ScreenPixels = std::vector<uint32_t>;
constexpr uint32_t kTransparentPixel = 0;
constexpr int kGifAlphaThreshold = 128;

ScreenPixels screenPixels(const Picture& picture);

enum class GifDisposal { Keep = 1, Clear = 2, Previous = 3 };  // the GIF's own codes

struct GifFramePlan {
  PixelRect rect;  // empty: the frame changes nothing
  GifDisposal disposal = GifDisposal::Keep;
};

// Frames of one size, `width` pixels a row, at least one.
std::vector<GifFramePlan> planGifFrames(const std::vector<ScreenPixels>& frames, int width);

// What the screen shows once `frame` has been drawn over `before` and then
// disposed as `plan` says: the start of the next frame.
ScreenPixels screenAfter(const ScreenPixels& frame, const ScreenPixels& before, const GifFramePlan& plan,
                         int width);

}  // namespace qorl::pictures
