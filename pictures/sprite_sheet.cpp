/*
 * Lays frames out as a grid sheet. layoutSheet picks the columns and rows and refuses oversized
 * sheets, emptySheet allocates the transparent picture, placeFrame copies each frame into its
 * cell, and gridAtlasFrames produces the matching atlas entries. Cells fill row by row from the
 * top-left in frame order, and gridAtlasFrames numbers frames continuously across animations, so
 * index N in placeFrame and entry N in the atlas describe the same cell.
 */
#include "pictures/sprite_sheet.h"

#include <algorithm>
#include <cmath>

namespace qorl::pictures {

// Numbers count from 1 here: animation 0, frame 2 of "walk" gives walk_a1_f3.
std::string frameName(const std::string& name, size_t animation, size_t frame) {
  return name + "_a" + std::to_string(animation + 1) + "_f" + std::to_string(frame + 1);
}

SheetLayout layoutSheet(size_t frames, int cellWidth, int cellHeight, int columns) {
  if (columns < 0)
    throw PictureError("the number of columns must not be negative, not " + std::to_string(columns));
  if (frames == 0) throw PictureError("the document has no frames to put on a sheet");
  SheetLayout layout;
  layout.cellWidth = cellWidth;
  layout.cellHeight = cellHeight;
  if (columns == 0) {
    // About square: as many columns as the sheet's rows would be tall.
    const double perSide = std::sqrt(double(frames) * cellHeight / cellWidth);
    columns = static_cast<int>(std::max(1.0, std::min(double(frames), std::ceil(perSide - 1e-9))));
  }
  // More columns than frames would only add empty cells, so the count is capped at the number of
  // frames.
  layout.columns = static_cast<int>(std::min<size_t>(size_t(columns), frames));
  layout.rows = static_cast<int>((frames + size_t(layout.columns) - 1) / size_t(layout.columns));
  // Multiplying in 64 bits keeps a huge cell count from overflowing before the comparison.
  if (int64_t(cellWidth) * layout.columns > kMaxPictureSide ||
      int64_t(cellHeight) * layout.rows > kMaxPictureSide) {
    throw PictureError("a sheet of " + std::to_string(layout.columns) + " x " + std::to_string(layout.rows) +
                       " cells of " + std::to_string(cellWidth) + "x" + std::to_string(cellHeight) +
                       " pixels is larger than " + std::to_string(kMaxPictureSide) +
                       " pixels a side; use a smaller frame size or another number of columns");
  }
  return layout;
}

Picture emptySheet(const SheetLayout& layout) {
  Picture sheet;
  sheet.width = layout.width();
  sheet.height = layout.height();
  // All bytes zero: every cell not filled stays transparent black.
  sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, '\0');
  return sheet;
}

void placeFrame(const SheetLayout& layout, Picture& sheet, size_t index, const Picture& frame) {
  if (frame.width != layout.cellWidth || frame.height != layout.cellHeight)
    throw PictureError("frame " + std::to_string(index + 1) + " does not have the sheet's cell size");
  if (index >= size_t(layout.columns) * size_t(layout.rows))
    throw PictureError("frame " + std::to_string(index + 1) + " has no cell on the sheet");
  const size_t sheetRow = size_t(sheet.width) * 4, cellRow = size_t(layout.cellWidth) * 4;
  const size_t column = index % size_t(layout.columns), row = index / size_t(layout.columns);
  // Cell rows count from the top; stored rows from the bottom.
  const size_t firstStoredRow = size_t(sheet.height) - (row + 1) * size_t(layout.cellHeight);
  for (int y = 0; y < layout.cellHeight; ++y) {
    // The frame's rows are also bottom first, so frame row y goes to stored row firstStoredRow + y
    // and the frame keeps its orientation.
    std::copy_n(frame.rgba.data() + size_t(y) * cellRow, cellRow,
                sheet.rgba.data() + (firstStoredRow + size_t(y)) * sheetRow + column * cellRow);
  }
}

std::vector<AtlasFrame> gridAtlasFrames(const SheetLayout& layout,
                                        const std::vector<size_t>& framesPerAnimation,
                                        const std::string& name) {
  const int w = layout.cellWidth, h = layout.cellHeight;
  std::vector<AtlasFrame> frames;
  size_t index = 0;
  for (size_t a = 0; a < framesPerAnimation.size(); ++a)
    for (size_t f = 0; f < framesPerAnimation[a]; ++f, ++index) {
      // The atlas counts y from the top, unlike the stored rows.
      const int x = int(index % size_t(layout.columns)) * w, y = int(index / size_t(layout.columns)) * h;
      frames.push_back(
          AtlasFrame{frameName(name, a, f), PixelRect{x, y, w, h}, false, PixelRect{0, 0, w, h}, w, h});
    }
  return frames;
}

}  // namespace qorl::pictures
