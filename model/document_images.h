// A document's images, in one place: which image a texture index names,
// what an image entry holds, and the palette's size.
//
// Images are numbered in one order of texture indices: the palette images
// (`images`) first, then the RGBA images (`rgbaImages`). A subframe shows
// texture "imageNum" when its "rgba" flag is 0 and RGBA image "imageNum"
// (texture nImages + imageNum) otherwise; a negative "imageNum" shows
// nothing. Each image entry is a (width, height, pixels) triple, a tuple or
// a list: whole sizes from 0 to 2^31 - 1 and exactly width x height pixels,
// 1 byte each (a palette index) or 4 (RGBA), the bottom row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/palette.h"
#include "model/sprite.h"

namespace qorl {

// An image as a subframe names it: `rgba` 0 is element `imageNum` of
// `images`, 1 element `imageNum` of `rgbaImages`.
struct ImageRef {
  int rgba = 0;
  int64_t imageNum = 0;
  bool operator==(const ImageRef& o) const { return rgba == o.rgba && imageNum == o.imageNum; }
};

// The texture index `image` has; throws SpriteError when there is no such image.
int64_t textureOf(const Sprite& sprite, ImageRef image);
// The image at texture index `texture` (0 to ntextures - 1); throws
// SpriteError when there is none.
ImageRef imageAtTexture(const Sprite& sprite, int64_t texture);
// The same, or nothing when no image has that index.
std::optional<ImageRef> findImageAtTexture(const Sprite& sprite, int64_t texture);
// The entry of the image at texture index `texture`, or nullptr when there
// is none (`ref`, when given, says which image it is).
const Value* textureEntry(const Sprite& sprite, int64_t texture, ImageRef* ref = nullptr);

// The texture index a subframe's numbers name (`rgba` non-zero: an RGBA
// image), counted with `nImages` palette images; nothing for a negative
// "imageNum". Throws SpriteError for an "imageNum" that is not a whole number.
std::optional<int64_t> subframeTexture(double imageNum, double rgba, int64_t nImages);

// An image entry's parts; `pixels` points into the document.
struct ImageEntry {
  int64_t width = 0;
  int64_t height = 0;
  const Bytes* pixels = nullptr;
};

constexpr int64_t bytesPerPixel(bool rgba) { return rgba ? 4 : 1; }

// What is wrong with an entry, or nothing.
enum class ImageEntryProblem {
  none,
  notATriple,
  sizeNotInteger,
  impossibleSize,
  pixelsNotBytes,
  wrongPixelCount
};

// Reads `entry` into `out`, checking all of the above.
ImageEntryProblem parseImageEntry(const Value& entry, bool rgba, ImageEntry& out);
// What parseImageEntry found, said about `entry` ("a 2x2 image needs ...").
std::string describeImageEntryProblem(ImageEntryProblem problem, const Value& entry, bool rgba);
// The entry checked; throws SpriteError "WHERE what is wrong" (WHERE: say
// "texture 3" or "images[2]").
ImageEntry readImageEntry(const Value& entry, bool rgba, const std::string& where);
// The entry, or nothing when it fails the checks.
std::optional<ImageEntry> tryImageEntry(const Value& entry, bool rgba);

}  // namespace qorl
