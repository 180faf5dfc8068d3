// The documents the benchmarks measure: pixel-heavy (400 RGBA images of
// 256x256, about 100 MB), structure-heavy (2,000 animations of 20 frames of
// 5 subframes) and an editing-sized one (100 animations of 20 frames of one
// subframe: 2,000 subframes, 20 palette images), and tile-set-like ones of
// many small images (`count` RGBA images of 32x32, one animation showing the
// first). Contents are deterministic.
#pragma once

#include "model/sprite.h"

namespace qorl::bench {

Sprite pixelHeavySprite();
Sprite structureHeavySprite();
Sprite twoThousandSubframesSprite();
Sprite manySmallImagesSprite(int count);

}  // namespace qorl::bench
