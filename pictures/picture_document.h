// Documents made from pictures: one RGBA image per picture and one
// animation with a frame per image, each frame one subframe showing its
// image unmirrored, centred on the sprite origin, and lasting the picture's
// duration (100 ms, the default, stores no key).
#pragma once

#include <string>
#include <vector>

#include "model/sprite.h"
#include "pictures/picture_io.h"

namespace qorl::pictures {

// PictureError when there are no pictures or one is malformed.
Sprite spriteFromPictures(std::vector<Picture> pictures);
Sprite spriteFromPictures(std::vector<TimedPicture> frames);

// The cells of a sheet cut into `columns` x `rows` equal cells, in reading
// order (top row first, left to right), leaving out the cells whose pixels
// are all fully transparent. PictureError when the counts are below 1 or do
// not divide the sheet's width and height.
std::vector<Picture> sliceSheet(const Picture& sheet, int columns, int rows);

// The files as loadFrames reads them (every frame of an animated GIF), into
// one document.
Sprite importPictures(const std::vector<std::string>& paths);
// One sheet file sliced as sliceSheet does; PictureError when every cell is
// empty.
Sprite importSheet(const std::string& path, int columns, int rows);

}  // namespace qorl::pictures
