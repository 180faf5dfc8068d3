// The texels of one texture of a sprite, worked out without OpenGL: the
// image decoded to RGBA, shrunk when it is larger than the largest texture,
// and centred in a power-of-two field of transparent black. The upload
// (drawing.cpp) hands the result to GL in one call; everything that can go
// wrong with an image entry goes wrong here, where it can be tested and
// fuzzed without a context.
//
// Texture layout: the image sits centred in its texture, the spare column
// and row (odd slack) after it; texture row 0 is the image's first stored
// row. An image larger than the largest texture in either direction is
// scaled down, keeping its proportions, until it fits. An image with no
// pixels (a width or height of 0) gives a texture of transparent black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/sprite.h"

namespace qorl {

// The smallest power of two that is not smaller than min(dim,
// maxTextureSize); 1 for anything up to 1.
int bestTextureSize(int64_t dim, int maxTextureSize);

// Texture sizes above this are treated as this: no GL offers more, and it
// keeps every texel count far from overflowing.
constexpr int kLargestTextureSize = 1 << 16;

class TexturePixels {
 public:
  int width() const { return width_; }  // texture size in texels, powers of two
  int height() const { return height_; }
  // The image's size inside the texture (smaller than the entry's when it
  // was shrunk to fit).
  int64_t imageWidth() const { return imageWidth_; }
  int64_t imageHeight() const { return imageHeight_; }
  // width() x height() RGBA texels, row 0 first. When the image fills its
  // texture exactly these are the sprite's own pixel string, valid as long
  // as that image entry is not replaced.
  const unsigned char* data() const {
    return reinterpret_cast<const unsigned char*>(borrowed_ ? borrowed_->data() : owned_.data());
  }
  size_t size() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4; }

 private:
  friend TexturePixels texturePixels(const Sprite&, int64_t, int);
  int width_ = 1, height_ = 1;
  int64_t imageWidth_ = 0, imageHeight_ = 0;
  std::string owned_;
  const Bytes* borrowed_ = nullptr;
};

// The texels of texture `index` (texture-index order: indexed images first,
// then RGBA images) for a GL whose largest texture is `maxTextureSize`.
// Throws SpriteError naming the texture index when the entry is missing, is
// not a (width, height, pixels) triple, has a negative or impossible size,
// holds a pixel string of the wrong length, or (indexed) the palette is
// short; std::bad_alloc when memory runs out.
TexturePixels texturePixels(const Sprite& sprite, int64_t index, int maxTextureSize);

}  // namespace qorl
