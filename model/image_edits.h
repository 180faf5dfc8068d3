// Adding, copying, replacing and removing a document's images in place
// (how images are numbered: model/document_images.h). Removing an image, or adding one before the RGBA
// images, moves the textures after it, so every subframe's "imageNum" is renumbered to keep showing the
// picture it showed; one that named no image still names none after any change, and subframes with a negative
// "imageNum" are left alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/document_images.h"
#include "model/sprite.h"

namespace qorl {

// A subframe that shows an image; indices count from 0.
struct ImageUse {
  int64_t animation = 0;
  int64_t frame = 0;
  int64_t subframe = 0;
  bool operator==(const ImageUse& o) const {
    return animation == o.animation && frame == o.frame && subframe == o.subframe;
  }
};

// Every subframe showing `image`, in document order.
std::vector<ImageUse> imageUses(const Sprite& sprite, ImageRef image);
// How many subframes show each texture index, 0 to ntextures - 1 (one pass
// over the document).
std::vector<int64_t> textureUseCounts(const Sprite& sprite);
// "used by animation 2, frame 5, subframe 1 and 3 more" (counted from 1);
// `uses` must not be empty.
std::string describeUses(const std::vector<ImageUse>& uses);

// Appends an RGBA image of w x h pixels (4 bytes each, bottom row first).
ImageRef addRgbaImage(Sprite& sprite, int64_t width, int64_t height, Bytes pixels);
// Gives `image` new pixels and size, of its own kind (1 byte per pixel for
// a palette image, 4 for an RGBA image); subframes keep showing it.
void replaceImage(Sprite& sprite, ImageRef image, int64_t width, int64_t height, Bytes pixels);
// Appends a copy of `image` after the images of its kind; returns the copy.
ImageRef duplicateImage(Sprite& sprite, ImageRef image);
// Removes `image`. Refused with a SpriteError naming a use ("used by ...")
// while a subframe shows it.
void removeImage(Sprite& sprite, ImageRef image);
// Removes every image that no subframe of any animation shows; returns how
// many went.
int64_t removeUnusedImages(Sprite& sprite);

}  // namespace qorl
