// Onion skin: the frames around the current one drawn faintly under it, past
// frames tinted red and future ones green, as animators expect. A view aid
// only: no picture output draws it.
//
// The neighbours are those inside the animation: nothing wraps from the last
// frame to the first, so frame 1 has no past and the last frame no future.
#pragma once

#include <cstdint>
#include <vector>

#include "render/drawing.h"

namespace qorl {

// Frames before and after the current one that the onion skin can show.
constexpr int kMaxOnionFrames = 3;

// One neighbouring frame and how it is drawn.
struct OnionLayer {
  int64_t frame;
  DrawStyle style;
};

// The neighbours of `frame` (0-based) in an animation of `frameCount` frames,
// `before` past and `after` future ones (each clamped to 0..kMaxOnionFrames),
// farthest first so that nearer ones lie on top; fainter with distance.
std::vector<OnionLayer> onionSkinLayers(int64_t frame, int64_t frameCount, int before, int after,
                                        TextureFilter filter);

// Draws the layers of frame `frame` of animation `animation`. A neighbour
// that cannot be drawn is left out: it is reported when it is itself the
// current frame, and must not keep the current frame from being shown.
void drawOnionSkin(const Sprite& sprite, int64_t animation, int64_t frame, int before, int after,
                   TextureFilter filter);

}  // namespace qorl
