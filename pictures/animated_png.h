// Animated PNG (APNG) files with full alpha: the PNG of the first frame,
// which any PNG reader shows, with an `acTL` chunk that makes it loop
// forever and, for every frame, an `fcTL` (its duration in milliseconds)
// and its pixels (`IDAT` for the first, `fdAT` for the others). After the
// first, a frame stores only the rectangle in which it differs from the
// one before, replacing those pixels (alpha too); the rest stays. libpng compresses each frame; the chunks
// around them are written here, since Debian's libpng has no APNG support.
#pragma once

#include <string>
#include <vector>

#include "pictures/picture_io.h"

namespace qorl::pictures {

// Frame k shown for durationsMs[k] (1 to 65535). PictureError for no
// frames, frames of different sizes or not one duration per frame.
std::string encodeAnimatedPng(const std::vector<Picture>& frames, const std::vector<int>& durationsMs);

}  // namespace qorl::pictures
