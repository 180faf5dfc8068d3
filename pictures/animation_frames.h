// The checks every animation writer makes of its frames: at least one, all
// of the first one's size and well formed, one duration per frame within
// the format's range.
#pragma once

#include <string>
#include <vector>

#include "pictures/picture_io.h"

namespace qorl::pictures {

// PictureError naming `format` ("an animated WebP") and what is wrong.
void checkAnimationFrames(const std::vector<Picture>& frames, const std::vector<int>& durationsMs,
                          const std::string& format, int minDurationMs, int maxDurationMs);

}  // namespace qorl::pictures
