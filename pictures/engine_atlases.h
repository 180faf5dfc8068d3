// Sheets described in game engines' own files, from the same frames and
// animations as the JSON atlas (sheet_atlas.h):
//
// - a Godot 4 SpriteFrames resource (.tres): one animation per animation,
//   with its name, `speed` (frames per second of its shortest frame),
//   `loop` and each frame's `duration` relative to that frame; an
//   AtlasTexture per frame with its `region` on the sheet and, for a trimmed
//   frame, the `margin` that puts it back in its whole frame. The sheet is
//   an ext_resource named by its path relative to the .tres file.
// - a libGDX/Spine texture atlas (.atlas text): one page, the sheet, and a
//   region per frame named after its animation, with its `index` in it.
#pragma once

#include <string>
#include <vector>

#include "pictures/sheet_atlas.h"
#include "render/drawing.h"

namespace qorl::pictures {

// `frames` in the sheet's order, the animations' frames one after another.
std::string godotSpriteFrames(const std::vector<AtlasFrame>& frames,
                              const std::vector<AtlasAnimation>& animations, const std::string& sheetPath);

std::string libgdxAtlas(const std::vector<AtlasFrame>& frames, const std::vector<AtlasAnimation>& animations,
                        const std::string& imageFile, int sheetWidth, int sheetHeight, TextureFilter filter);

}  // namespace qorl::pictures
