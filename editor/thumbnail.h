// The picture the image list shows for one image of a document, as plain
// RGB pixels, free of the toolkit so that it can be tested on its own.
//
// The document stores each image bottom row first. A thumbnail is its
// picture the right way up (top row first here), and:
//  - a palette image takes each pixel's colour from the palette entry's
//    first three bytes, without transparency (index 0 included), and is
//    also mirrored left to right;
//  - an RGBA image is shown over a light/dark checkerboard, each pixel
//    blended by its alpha, so transparent parts stay visible.
// An image whose pixel string does not hold exactly its width x height
// pixels (or whose palette is short) gets an empty thumbnail (0 x 0)
// instead of one read past its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/sprite.h"

namespace qorl {

struct Thumbnail {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes per pixel, top row first, no padding
};

// Side of one checkerboard square, in pixels, and its two greys.
constexpr int kCheckerSquare = 4;
constexpr uint8_t kCheckerLight = 0xcc;
constexpr uint8_t kCheckerDark = 0x88;

Thumbnail paletteThumbnail(int64_t width, int64_t height, const std::string& indices, const std::string& pal);
Thumbnail rgbaThumbnail(int64_t width, int64_t height, const std::string& rgba);

// The thumbnail of texture index k (palette images first, then RGBA images).
// Throws SpriteError when k names no image.
Thumbnail thumbnailOf(const Sprite& sprite, int64_t k);

}  // namespace qorl
