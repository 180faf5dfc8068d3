/*
 * Builds new documents from pictures. Every picture becomes an RGBA image and a one-subframe frame
 * in a single animation, alongside a zeroed palette and no palette images. Both import paths feed
 * the same builder: importPictures gathers every frame of every file in order, and importSheet
 * cuts one picture into cells with sliceSheet, dropping cells that are fully transparent.
 */
#include "pictures/picture_document.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "model/frame_timing.h"

namespace qorl::pictures {

// Each picture is wrapped as a TimedPicture with that type's default duration and handed to the
// timed overload.
Sprite spriteFromPictures(std::vector<Picture> pictures) {
  std::vector<TimedPicture> frames;
  frames.reserve(pictures.size());
  for (Picture& picture : pictures) frames.push_back({std::move(picture)});
  return spriteFromPictures(std::move(frames));
}

Sprite spriteFromPictures(std::vector<TimedPicture> pictures) {
  if (pictures.empty()) throw PictureError("no pictures to make a document of");
  List rgbaImages, frames;
  rgbaImages.reserve(pictures.size());
  frames.reserve(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i].picture;
    // Pictures are numbered from 1 in errors, so a malformed third picture is reported as picture
    // 3.
    checkPicture(picture, "picture " + std::to_string(i + 1));
    rgbaImages.push_back(Value::tuple(
        {Value(int64_t{picture.width}), Value(int64_t{picture.height}), Value::bytes(picture.rgba)}));
    // Each frame starts from the empty frame's shape, and its first subframe is pointed at RGBA
    // image i.
    Value frame = Sprite::_getEmptyFrame();
    Value& subframe = recordField(frame, "subframes").asList().front();
    recordField(subframe, "imageNum") = Value(static_cast<int64_t>(i));
    recordField(subframe, "rgba") = Value(int64_t{1});
    recordField(subframe, "direction") = Value(int64_t{1});  // 0 would mirror it
    // Durations outside the allowed frame range are clamped rather than rejected.
    setFrameDuration(frame, std::clamp(pictures[i].durationMs, kMinFrameDurationMs, kMaxFrameDurationMs));
    frames.push_back(std::move(frame));
  }
  Sprite sprite;
  sprite.setAttr("animations", Value::list({Value::list(std::move(frames))}));
  sprite.setAttr("images", Value::list());
  sprite.setAttr("nImages", Value(int64_t{0}));
  sprite.setAttr("rgbaImages", Value::list(std::move(rgbaImages)));
  sprite.setAttr("ntextures", Value(static_cast<int64_t>(pictures.size())));
  // A 1024-byte palette is set even though no palette image exists, with 256 zeros in each
  // per-channel list to match.
  sprite.setAttr("pal", Value::bytes(std::string(1024, '\0')));
  for (const char* channel : {"palR", "palG", "palB"})
    sprite.setAttr(channel, Value::list(List(256, Value(0))));
  sprite.setAttr("textures", Value::list());
  sprite.setAttr("texsize", Value::list());
  sprite.validate();
  return sprite;
}

std::vector<Picture> sliceSheet(const Picture& sheet, int columns, int rows) {
  checkPicture(sheet, "sheet");
  if (columns < 1 || rows < 1) {
    throw PictureError("a sheet needs at least one column and one row, not " + std::to_string(columns) +
                       " columns and " + std::to_string(rows) + " rows");
  }
  // For example, a 96x64 sheet in 3 columns and 2 rows gives 32x32 cells, while 5 columns fails
  // because 96 % 5 is 1.
  if (sheet.width % columns != 0 || sheet.height % rows != 0) {
    throw PictureError("a " + std::to_string(sheet.width) + "x" + std::to_string(sheet.height) +
                       " picture does not divide into " + std::to_string(columns) + " columns and " +
                       std::to_string(rows) + " rows of equal cells");
  }
  const int cellW = sheet.width / columns, cellH = sheet.height / rows;
  const size_t sheetRow = size_t(sheet.width) * 4, cellRow = size_t(cellW) * 4;
  std::vector<Picture> cells;
  for (int r = 0; r < rows; ++r) {
    // Reading order starts at the top, which is the end of the stored rows.
    const size_t firstStoredRow = size_t(sheet.height) - size_t(r + 1) * size_t(cellH);
    for (int c = 0; c < columns; ++c) {
      Picture cell;
      cell.width = cellW;
      cell.height = cellH;
      cell.rgba.reserve(cellRow * size_t(cellH));
      bool visible = false;
      for (int y = 0; y < cellH; ++y) {
        const char* src = sheet.rgba.data() + (firstStoredRow + size_t(y)) * sheetRow + size_t(c) * cellRow;
        // The alpha scan stops at the first visible pixel, but every row is still copied into the
        // cell.
        for (size_t a = 3; a < cellRow && !visible; a += 4) visible = src[a] != 0;
        cell.rgba.append(src, cellRow);
      }
      if (visible) cells.push_back(std::move(cell));
    }
  }
  return cells;
}

Sprite importPictures(const std::vector<std::string>& paths) {
  // The empty check covers the path list only; the files' frames are checked once they reach
  // spriteFromPictures.
  if (paths.empty()) throw PictureError("no picture files given");
  std::vector<TimedPicture> frames;
  for (const std::string& path : paths) {
    std::vector<TimedPicture> read = loadFrames(path);
    std::move(read.begin(), read.end(), std::back_inserter(frames));
  }
  return spriteFromPictures(std::move(frames));
}

Sprite importSheet(const std::string& path, int columns, int rows) {
  std::vector<Picture> cells;
  try {
    // Errors from loading or slicing get the path prefixed unless they already begin with it, so
    // the file is named exactly once.
    cells = sliceSheet(loadPicture(path), columns, rows);
  } catch (const PictureError& e) {
    const std::string message = e.what();
    throw PictureError(message.rfind(path + ":", 0) == 0 ? message : path + ": " + message);
  }
  if (cells.empty()) throw PictureError(path + ": every cell of the sheet is fully transparent");
  return spriteFromPictures(std::move(cells));
}

}  // namespace qorl::pictures
