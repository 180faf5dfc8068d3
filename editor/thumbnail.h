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
// instead of one read past its bytes. An image larger than the toolkit can
// hold as one picture (its buffers are sized by an int: about 715 million
// pixels) gets a thumbnail scaled down to fit kOversizeThumbnailSide
// squared, proportions kept, each pixel the one nearest in the image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// The largest number of pixels a thumbnail is made with at full size.
constexpr int64_t kMaxThumbnailPixels = 0x7fffffff / 4;
constexpr int kOversizeThumbnailSide = 4096;

struct ThumbnailSize {
  int width = 0;
  int height = 0;
};
// The thumbnail's size for an image of width x height (both at least 1).
ThumbnailSize thumbnailSize(int64_t width, int64_t height);

Thumbnail paletteThumbnail(int64_t width, int64_t height, std::string_view indices, std::string_view pal);
Thumbnail rgbaThumbnail(int64_t width, int64_t height, std::string_view rgba);

// The thumbnail of texture index k (palette images first, then RGBA images).
// Throws SpriteError when k names no image.
Thumbnail thumbnailOf(const Sprite& sprite, int64_t k);

// The size of thumbnailOf(sprite, k) for every texture index k in order
// (0 x 0 for a damaged image), found from the images' records alone
// without making their pixels, so that a list of thousands of images can
// be laid out before any of them is drawn.
std::vector<ThumbnailSize> thumbnailSizesOf(const Sprite& sprite);

}  // namespace qorl
