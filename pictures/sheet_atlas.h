// The JSON atlas of a sprite sheet, in the layouts game engines read:
// "hash" (frames keyed by name) or "array" (a list, each entry with its
// `filename`); the fields are the same either way:
//
//   {"frame": {"x","y","w","h"}, "rotated": false, "trimmed", "spriteSourceSize":
//    {"x","y","w","h"}, "sourceSize": {"w","h"}, "duration"}
//   "meta": {"app", "version", "image", "format": "RGBA8888", "size": {"w","h"},
//            "scale": "1", "frameTags": [{"name": "anim1", "from", "to",
//            "direction": "forward"}, ...]}
//
// `frame` is the frame's pixels on the sheet, from its top-left corner;
// `spriteSourceSize` where they sit in the whole frame of `sourceSize`;
// `duration` the frame's own, in milliseconds (100 for a frame without one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/pixel_rect.h"

namespace qorl::pictures {

// How long a frame without a duration of its own is shown.
constexpr int kFrameDurationMs = 100;

enum class AtlasFormat { Hash, Array };

struct AtlasFrame {
  std::string name;
  PixelRect frame;
  bool trimmed = false;
  PixelRect spriteSource;
  int sourceWidth = 0;
  int sourceHeight = 0;
  int64_t durationMs = kFrameDurationMs;
};

// `frames` in the sheet's order, animation 1's first; `framesPerAnimation`
// gives the tags.
std::string atlasJson(const std::vector<AtlasFrame>& frames, const std::vector<size_t>& framesPerAnimation,
                      int sheetWidth, int sheetHeight, const std::string& imageFile, AtlasFormat format);

}  // namespace qorl::pictures
