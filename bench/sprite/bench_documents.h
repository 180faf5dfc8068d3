// The two documents the file benchmarks measure: pixel-heavy (400 RGBA
// images of 256x256, about 100 MB) and structure-heavy (2,000 animations of
// 20 frames of 5 subframes). Contents are deterministic.
#pragma once

#include "sprite/sprite.h"

namespace qorl::bench {

Sprite pixelHeavySprite();
Sprite structureHeavySprite();

}  // namespace qorl::bench
