/*
 * Works out, from the document alone and with no GL call, the box that one frame's images cover.
 * frameExtent checks the animation and frame indices and the frame's 'subframes' list, then asks
 * subframeBox for each subframe's box and takes their union. subframeBox reads the subframe with
 * readSubframeNumbers, picks its texture index with subframeTexture, reads that image's size
 * through imageSize and centres the scaled box on the subframe's position. A failing record or
 * index throws while the boxes are being gathered, so a partly measured frame is never returned.
 */
#include "render/frame_extent.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/document_images.h"
#include "model/sprite.h"

namespace qorl {

// Fills f[k] from the k-th entry of kSubframeFields, so the kX, kY and other positions below index
// the same array; the first field that is not a number throws SpriteError naming that field, and
// no later field is read.
SubframeNumbers readSubframeNumbers(const Value& subframe) {
  SubframeNumbers f;
  for (size_t k = 0; k < kSubframeFields.size(); ++k) {
    const char* key = kSubframeFields[k].key;
    const Value& v = recordField(subframe, key);
    if (!v.isNumber())
      throw SpriteError(std::string("subframe '") + key + "' must be a number, not " + v.typeName());
    f[k] = v.asReal();
  }
  return f;
}

namespace {

// Positions in SubframeNumbers, found from the field names at compile time, so reordering
// kSubframeFields keeps these reads correct.
constexpr size_t kX = subframeFieldIndex("x"), kY = subframeFieldIndex("y"),
                 kImageNum = subframeFieldIndex("imageNum"), kScaleX = subframeFieldIndex("scaleX"),
                 kScaleY = subframeFieldIndex("scaleY"), kRgba = subframeFieldIndex("rgba");

// Width and height of texture index t's image; thrown as drawing throws
// when there is no such image or its entry is malformed.
std::pair<double, double> imageSize(const Sprite& sprite, int64_t t) {
  ImageRef ref;
  // textureEntry also fills `ref`, whose rgba flag tells readImageEntry how to read the entry; a
  // null entry means no image has this index.
  const Value* entry = textureEntry(sprite, t, &ref);
  if (!entry) throw std::out_of_range("texture index " + std::to_string(t) + " out of range");
  const ImageEntry image = readImageEntry(*entry, ref.rgba, "texture " + std::to_string(t));
  return {static_cast<double>(image.width), static_cast<double>(image.height)};
}

// The box of one subframe's image, if it shows any pixels.
std::optional<SpriteRect> subframeBox(const Sprite& sprite, const Value& subframe, double margin) {
  const SubframeNumbers f = readSubframeNumbers(subframe);
  const std::optional<int64_t> t = subframeTexture(f[kImageNum], f[kRgba], sprite.nImages());
  if (!t) return std::nullopt;
  const auto [width, height] = imageSize(sprite, *t);
  // fabs because a negative scale mirrors the image without changing how far it reaches. With
  // width 10, margin 0.5 and scaleX -2: halfX = 2 × (5 + 0.5) = 11, so a subframe at x = 3 spans
  // -8 to 14.
  const double halfX = std::fabs(f[kScaleX]) * (width / 2 + margin);
  const double halfY = std::fabs(f[kScaleY]) * (height / 2 + margin);
  const SpriteRect box{f[kX] - halfX, f[kY] - halfY, f[kX] + halfX, f[kY] + halfY};
  // An image without pixels is a transparent texture; a scale of 0 or a
  // position beyond the reals draws nothing that can be measured.
  if (!(width > 0 && height > 0 && halfX > 0 && halfY > 0) ||
      !std::isfinite(box.left + box.top + box.right + box.bottom))
    return std::nullopt;
  return box;
}

}  // namespace

std::optional<SpriteRect> frameExtent(const Sprite& sprite, int64_t animation, int64_t frame, double margin) {
  const List& animations = sprite.animations();
  // The negative check comes first, so the cast to uint64_t cannot turn -1 into a huge index that
  // would pass the size test.
  if (animation < 0 || static_cast<uint64_t>(animation) >= animations.size())
    throw std::out_of_range("animation index " + std::to_string(animation) + " out of range");
  const Value& frames = animations[static_cast<size_t>(animation)];
  if (!frames.isList())
    throw SpriteError(std::string("an animation must be a list, not ") + frames.typeName());
  if (frame < 0 || static_cast<uint64_t>(frame) >= frames.asList().size())
    throw std::out_of_range("frame index " + std::to_string(frame) + " out of range");
  const Value& subframes = recordField(frames.asList()[static_cast<size_t>(frame)], kSubframesKey);
  if (!subframes.isList())
    throw SpriteError(std::string("frame 'subframes' must be a list, not ") + subframes.typeName());

  // Stays empty when the subframe list is empty or when no subframe shows any pixels.
  std::optional<SpriteRect> extent;
  for (const Value& subframe : subframes.asList()) {
    const std::optional<SpriteRect> box = subframeBox(sprite, subframe, margin);
    if (!box) continue;
    // The first box is taken whole rather than merged into a zeroed rectangle, which would stretch
    // the extent to the origin.
    if (!extent) {
      extent = box;
      continue;
    }
    // Union of boxes: the smallest left and top, the largest right and bottom.
    extent->left = std::min(extent->left, box->left);
    extent->top = std::min(extent->top, box->top);
    extent->right = std::max(extent->right, box->right);
    extent->bottom = std::max(extent->bottom, box->bottom);
  }
  return extent;
}

}  // namespace qorl
