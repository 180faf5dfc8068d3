// Sprite sheets for game engines: every frame of every animation in one
// picture, cells in rows (left to right, top row first), and an atlas in
// the widely read "JSON hash" layout:
//
//   {"frames": {"NAME_a1_f1": {"frame": {"x","y","w","h"}, "rotated": false,
//               "trimmed": false, "spriteSourceSize": {...}, "sourceSize":
//               {"w","h"}, "duration": 100}, ...},
//    "meta": {"app", "version", "image", "format": "RGBA8888", "size":
//             {"w","h"}, "scale": "1", "frameTags": [{"name": "anim1",
//             "from", "to", "direction": "forward"}, ...]}}
//
// Rectangles count pixels from the sheet's top-left corner; frame names are
// NAME_aA_fF (animations and frames from 1), NAME the sheet file's stem.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pictures/picture_io.h"

namespace qorl::pictures {

// The editor's playback step, stored as every frame's duration.
constexpr int kFrameDurationMs = 100;

struct SheetLayout {
  int cellWidth = 0;
  int cellHeight = 0;
  int columns = 0;
  int rows = 0;
  int width() const { return cellWidth * columns; }
  int height() const { return cellHeight * rows; }
};

// `columns` 0 picks the smallest count that makes the sheet about square.
// PictureError for a negative count or a sheet beyond kMaxPictureSide.
SheetLayout layoutSheet(size_t frames, int cellWidth, int cellHeight, int columns);

// A fully transparent sheet, and frame `index` (cell-sized) put in its cell.
Picture emptySheet(const SheetLayout& layout);
void placeFrame(const SheetLayout& layout, Picture& sheet, size_t index, const Picture& frame);

// `framesPerAnimation` gives the sheet order: animation 1's frames first.
std::string sheetAtlasJson(const SheetLayout& layout, const std::vector<size_t>& framesPerAnimation,
                           const std::string& name, const std::string& imageFile);

// The frame name used by the sheet atlas and the frame files.
std::string frameName(const std::string& name, size_t animation, size_t frame);

}  // namespace qorl::pictures
