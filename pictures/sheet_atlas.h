// The JSON atlas of a sprite sheet, in the layouts game engines read:
// "hash" (frames keyed by name) or "array" (a list, each entry with its
// `filename`); the fields are the same either way:
//
//   {"frame": {"x","y","w","h"}, "rotated": false, "trimmed", "spriteSourceSize":
//    {"x","y","w","h"}, "sourceSize": {"w","h"}, "duration"}
//   "animations": {NAME: [frame key, ...], ...}
//   "meta": {"app", "version", "image", "format": "RGBA8888", "size": {"w","h"},
//            "scale", "frameTags": [{"name": NAME, "from", "to",
//            "direction": "forward"}, ...]}
//
// Each animation's tag and its list of keys (what PixiJS builds
// `animations` from) carry its name; `from` and `to` count frames in the
// sheet's order from 0, both included.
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

// The JSON layouts, or a libGDX/Spine .atlas text (engine_atlases.h).
enum class AtlasFormat { Hash, Array, Libgdx };

// How frames are keyed: NAME_aA_fF (frameName), or "0", "1", ... in the
// sheet's order (as Phaser's loaders look them up).
enum class AtlasKeys { Names, Index };

struct AtlasFrame {
  std::string name;
  PixelRect frame;
  bool trimmed = false;
  PixelRect spriteSource;
  int sourceWidth = 0;
  int sourceHeight = 0;
  int64_t durationMs = kFrameDurationMs;
};

// An animation on the sheet: its frames follow those of the animations
// before it in the list.
struct AtlasAnimation {
  std::string name;
  size_t frames = 0;
};

// `frames` in the sheet's order, the first animation's first; `scale` is
// written as `meta.scale`. Animations without frames get no tag.
std::string atlasJson(const std::vector<AtlasFrame>& frames, const std::vector<AtlasAnimation>& animations,
                      int sheetWidth, int sheetHeight, const std::string& imageFile, AtlasFormat format,
                      const std::string& scale = "1");

}  // namespace qorl::pictures
