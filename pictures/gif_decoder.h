// Animated GIFs read as a viewer shows them: every frame drawn over what the
// frame before it left on the screen (its disposal: kept, cleared to
// transparent, or put back as it was before it), so each frame comes out as
// a whole, composited screen with its duration. Decoded with giflib.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/picture_io.h"

namespace qorl::pictures {

// The first `maxFrames` frames. PictureError (naming `name`) for a damaged
// file or one whose frames together pass `maxPixels` (a screen each),
// refused before decoding.
std::vector<TimedPicture> decodeGifFrames(std::string_view bytes, const std::string& name,
                                          uint64_t maxPixels = kMaxPicturePixels,
                                          uint64_t maxFrames = UINT64_MAX);

}  // namespace qorl::pictures
