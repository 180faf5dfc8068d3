// Sprite sheets in the grid layout: every frame of every animation in a
// cell of one size, cells in rows (left to right, top row first), frames
// untrimmed. Rectangles count pixels from the sheet's top-left corner;
// frame names are NAME_aA_fF (animations and frames from 1), NAME the sheet
// file's stem. The atlas is written by sheet_atlas.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pictures/picture_io.h"
#include "pictures/sheet_atlas.h"

namespace qorl::pictures {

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
std::vector<AtlasFrame> gridAtlasFrames(const SheetLayout& layout,
                                        const std::vector<size_t>& framesPerAnimation,
                                        const std::string& name);
// The frame name used by the sheet atlas and the frame files.
std::string frameName(const std::string& name, size_t animation, size_t frame);

}  // namespace qorl::pictures
