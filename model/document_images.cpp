/*
 * Maps between texture indices and (kind, number) image references, and checks the (width, height,
 * pixels) entries those images hold. Every texture conversion reads the current size of `images`,
 * as palette images come first. parseImageEntry is the one checker: readImageEntry throws its
 * problem, tryImageEntry drops it, and describeImageEntryProblem turns it into text.
 */
#include "model/document_images.h"

#include <cmath>
#include <limits>
#include <vector>

namespace qorl {

namespace {

// Any non-zero `rgba` selects the RGBA list, so callers check the kind first.
const List& kindList(const Sprite& sprite, int rgba) { return rgba ? sprite.rgbaImages() : sprite.images(); }

void checkImage(const Sprite& sprite, ImageRef image) {
  if (image.rgba != 0 && image.rgba != 1)
    throw SpriteError("an image's kind is 0 (palette) or 1 (RGBA), not " + std::to_string(image.rgba));
  const int64_t count = static_cast<int64_t>(kindList(sprite, image.rgba).size());
  if (image.imageNum < 0 || image.imageNum >= count)
    throw SpriteError(std::string(image.rgba ? "RGBA" : "palette") + " image " +
                      std::to_string(image.imageNum) + " does not exist (there are " + std::to_string(count) +
                      ")");
}

// Returns the items of a tuple or list of exactly three; any other value or length gives nullptr.
const std::vector<Value>* tripleItems(const Value& entry) {
  const std::vector<Value>* items = entry.isTuple()  ? &entry.asTuple()
                                    : entry.isList() ? &entry.asList()
                                                     : nullptr;
  return items && items->size() == 3 ? items : nullptr;
}

bool isInteger(const Value& v) { return v.isInt() || v.isBool(); }

}  // namespace

int64_t textureOf(const Sprite& sprite, ImageRef image) {
  checkImage(sprite, image);
  // RGBA images follow the palette ones: with 3 palette images, RGBA image 1 is texture 4.
  return image.imageNum + (image.rgba ? static_cast<int64_t>(sprite.images().size()) : 0);
}

std::optional<ImageRef> findImageAtTexture(const Sprite& sprite, int64_t texture) {
  const int64_t nImages = static_cast<int64_t>(sprite.images().size());
  // Indices below the palette count are palette images and the rest shift into the RGBA list; a
  // negative texture becomes a negative palette number, caught below.
  const ImageRef image = texture < nImages ? ImageRef{0, texture} : ImageRef{1, texture - nImages};
  // With 3 palette and 2 RGBA images, texture 4 gives RGBA 1, while texture 5 gives RGBA 2, which
  // is out of range, so nothing.
  if (image.imageNum < 0 || image.imageNum >= static_cast<int64_t>(kindList(sprite, image.rgba).size()))
    return std::nullopt;
  return image;
}

ImageRef imageAtTexture(const Sprite& sprite, int64_t texture) {
  const int64_t nImages = static_cast<int64_t>(sprite.images().size());
  const ImageRef image = texture < nImages ? ImageRef{0, texture} : ImageRef{1, texture - nImages};
  checkImage(sprite, image);
  return image;
}

const Value* textureEntry(const Sprite& sprite, int64_t texture, ImageRef* ref) {
  const std::optional<ImageRef> image = findImageAtTexture(sprite, texture);
  if (!image) return nullptr;
  if (ref) *ref = *image;
  return &kindList(sprite, image->rgba)[static_cast<size_t>(image->imageNum)];
}

std::optional<int64_t> subframeTexture(double imageNum, double rgba, int64_t nImages) {
  // Any negative number, whole or not, means the subframe shows nothing; this is tested before the
  // whole-number check.
  if (imageNum < 0) return std::nullopt;
  // The upper bound keeps the cast within int64_t; a NaN fails the floor comparison and throws.
  if (imageNum != std::floor(imageNum) || imageNum > 9.0e18)
    throw SpriteError("subframe 'imageNum' must be a whole number, not " + std::to_string(imageNum));
  // Any non-zero rgba, not only 1, selects the RGBA range: imageNum 2 with 3 palette images gives
  // texture 5.
  return static_cast<int64_t>(imageNum) + (rgba != 0 ? nImages : 0);
}

// Checks run in this order and the first failure is the one reported; `out` is written only when
// all pass.
ImageEntryProblem parseImageEntry(const Value& entry, bool rgba, ImageEntry& out) {
  const std::vector<Value>* items = tripleItems(entry);
  if (!items) return ImageEntryProblem::notATriple;
  const Value &w = (*items)[0], &h = (*items)[1], &pixels = (*items)[2];
  if (!isInteger(w) || !isInteger(h)) return ImageEntryProblem::sizeNotInteger;
  constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();
  const int64_t width = w.asInt(), height = h.asInt();
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
    return ImageEntryProblem::impossibleSize;
  if (!pixels.isBytes()) return ImageEntryProblem::pixelsNotBytes;
  // Both sides are below 2^31, so the product times 4 fits 64 bits.
  const uint64_t expected = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                            static_cast<uint64_t>(bytesPerPixel(rgba));
  // The count must match exactly: a 2x3 RGBA image needs 24 bytes, a 2x3 palette image 6.
  if (pixels.asBytes().size() != expected) return ImageEntryProblem::wrongPixelCount;
  // `out.pixels` points at the byte string inside `entry`, so it is valid only while that entry
  // is.
  out = {width, height, &pixels.asBytes()};
  return ImageEntryProblem::none;
}

// Expects the problem parseImageEntry reported for this same entry and kind: past notATriple it
// indexes the three items without checking again.
std::string describeImageEntryProblem(ImageEntryProblem problem, const Value& entry, bool rgba) {
  const std::vector<Value>* items = entry.isTuple()  ? &entry.asTuple()
                                    : entry.isList() ? &entry.asList()
                                                     : nullptr;
  switch (problem) {
    case ImageEntryProblem::none:
      return "a good image";
    case ImageEntryProblem::notATriple:
      return "must be a (width, height, pixels) triple, not a " +
             (items ? std::to_string(items->size()) + "-item " : std::string()) + entry.typeName();
    default:
      break;
  }
  const Value &w = (*items)[0], &h = (*items)[1];
  if (problem == ImageEntryProblem::sizeNotInteger)
    return std::string("width and height must be integers, not ") + w.typeName() + " and " + h.typeName();
  const std::string size = std::to_string(w.asInt()) + "x" + std::to_string(h.asInt());
  if (problem == ImageEntryProblem::impossibleSize) return "has an impossible size " + size;
  const Value& pixels = (*items)[2];
  if (problem == ImageEntryProblem::pixelsNotBytes)
    return std::string("pixels must be a byte string, not ") + pixels.typeName();
  const uint64_t expected = static_cast<uint64_t>(w.asInt()) * static_cast<uint64_t>(h.asInt()) *
                            static_cast<uint64_t>(bytesPerPixel(rgba));
  // For example "is 2x2 but holds 12 bytes of pixels instead of 16" for an RGBA entry.
  return "is " + size + " but holds " + std::to_string(pixels.asBytes().size()) +
         " bytes of pixels instead of " + std::to_string(expected);
}

ImageEntry readImageEntry(const Value& entry, bool rgba, const std::string& where) {
  ImageEntry image;
  const ImageEntryProblem problem = parseImageEntry(entry, rgba, image);
  if (problem != ImageEntryProblem::none)
    throw SpriteError(where + " " + describeImageEntryProblem(problem, entry, rgba));
  return image;
}

std::optional<ImageEntry> tryImageEntry(const Value& entry, bool rgba) {
  ImageEntry image;
  if (parseImageEntry(entry, rgba, image) != ImageEntryProblem::none) return std::nullopt;
  return image;
}

}  // namespace qorl
