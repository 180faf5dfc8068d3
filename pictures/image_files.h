// A document's images to and from picture files: the picture side of the
// editor's image commands (add, replace, export). Palette images stay
// palette images: a picture brought into one takes, pixel by pixel, the
// nearest colour of the document's palette (index 0, drawn transparent,
// where the picture is transparent); one written out is an indexed PNG with
// the document's palette, index 0 transparent as drawn.
#pragma once

#include <string>
#include <vector>

#include "model/image_edits.h"
#include "model/sprite.h"
#include "pictures/picture_io.h"

namespace qorl::pictures {

// Alpha below this is transparent when a picture becomes palette indices.
constexpr int kOpaqueAlpha = 128;

// The image's pixels as RGBA (bottom row first), palette images decoded as
// they are drawn.
Picture imagePicture(const Sprite& sprite, ImageRef image);
// One palette index per pixel: the nearest of entries 1 to 255 (by squared
// distance of red, green and blue; the lowest index among equals) for a
// pixel with alpha of kOpaqueAlpha or more, 0 for the others.
std::string paletteIndices(const Picture& picture, const std::string& palette);

// The image as a PNG file (whatever the name's extension), replaced only by
// a complete file.
void exportImage(const Sprite& sprite, ImageRef image, const std::string& path);
// The picture in `path` becomes the image's pixels (its size may change).
// Nothing changes when the file cannot be read.
void replaceImageFromFile(Sprite& sprite, ImageRef image, const std::string& path);
// Appends the pictures as RGBA images, in order; when one cannot be read,
// none is added (the error names the file).
std::vector<ImageRef> addImagesFromFiles(Sprite& sprite, const std::vector<std::string>& paths);

}  // namespace qorl::pictures
