/*
 * Adds, replaces, duplicates and removes a document's images while keeping each valid subframe on
 * the same picture. Each edit changes the image lists first, then rewrites the nImages and
 * ntextures attributes with setCounts, then runs renumberSubframes with a map from old texture
 * index to new, counted with the palette size from before the edit. forEachSubframe and
 * shownTexture form the shared walk over subframes that name a texture.
 */
#include "model/image_edits.h"

#include <cmath>
#include <functional>
#include <utility>

namespace qorl {

namespace {

// The texture a subframe shows, or nothing for a negative (or not whole)
// "imageNum" and a record that is not a subframe.
bool shownTexture(const Value& subframe, int64_t nImages, int64_t* texture) {
  if (!subframe.isDict()) return false;
  const Value* imageNum = subframe.asDict().find(std::string("imageNum"));
  const Value* rgba = subframe.asDict().find(std::string("rgba"));
  // Both fields must be numbers; each is read through asReal, so ints and reals are handled alike.
  if (!imageNum || !rgba || !imageNum->isNumber() || !rgba->isNumber()) return false;
  const double n = imageNum->asReal();
  // These checks ensure subframeTexture neither throws nor returns nothing, so its result is
  // dereferenced directly.
  if (n < 0 || n != std::floor(n) || n > 9.0e18) return false;
  *texture = *subframeTexture(n, rgba->asReal(), nImages);
  return true;
}

// Calls `visit` with every subframe of every animation and where it is.
template <class Visit>
void forEachSubframe(const Sprite& sprite, Visit&& visit) {
  const List& anims = sprite.animations();
  for (size_t a = 0; a < anims.size(); ++a) {
    if (!anims[a].isList()) continue;
    const List& frames = anims[a].asList();
    for (size_t f = 0; f < frames.size(); ++f) {
      if (!frames[f].isDict()) continue;
      const Value* subframes = frames[f].asDict().find(std::string("subframes"));
      if (!subframes || !subframes->isList()) continue;
      List& list = subframes->asList();
      for (size_t s = 0; s < list.size(); ++s) visit(list[s], ImageUse{int64_t(a), int64_t(f), int64_t(s)});
    }
  }
}

// Mutable: counts as a change (model/change_count.h).
List& kindList(Sprite& sprite, int rgba) { return rgba ? sprite.rgbaImages() : sprite.images(); }

// Throws SpriteError when the document has no such image.
void checkImage(const Sprite& sprite, ImageRef image) { textureOf(sprite, image); }

Value imageTriple(int64_t width, int64_t height, Bytes pixels, int bytesPerPixel) {
  // The pixel count must match exactly: a 2x2 image at 4 bytes per pixel needs 16 bytes.
  if (width < 0 || height < 0 ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerPixel) !=
          pixels.size())
    throw SpriteError("an image of " + std::to_string(width) + "x" + std::to_string(height) + " needs " +
                      std::to_string(width * height * bytesPerPixel) + " bytes of pixels, not " +
                      std::to_string(pixels.size()));
  return Value::tuple({Value(width), Value(height), Value::bytes(std::move(pixels))});
}

void setCounts(Sprite& sprite) {
  const int64_t nImages = static_cast<int64_t>(sprite.images().size());
  // Both attributes come from the list sizes alone.
  sprite.setAttr("nImages", Value(nImages));
  sprite.setAttr("ntextures", Value(nImages + static_cast<int64_t>(sprite.rgbaImages().size())));
}

// After the image lists changed: each subframe showing texture t (counted
// with `oldNImages` palette images) shows newTexture(t) instead.
void renumberSubframes(Sprite& sprite, int64_t oldNImages,
                       const std::function<int64_t(int64_t)>& newTexture) {
  // The new palette count is read from the list, so this must run after the lists have changed.
  const int64_t newNImages = static_cast<int64_t>(sprite.images().size());
  forEachSubframe(sprite, [&](Value& subframe, const ImageUse&) {
    int64_t texture = 0;
    if (!shownTexture(subframe, oldNImages, &texture)) return;
    const bool rgba = recordField(subframe, "rgba").asReal() != 0;
    // Example: duplicating a palette image raises the palette count from 3 to 4; an RGBA subframe
    // with imageNum 0 was texture 3, maps to 4, and 4 - 4 gives imageNum 0 again.
    const int64_t imageNum = newTexture(texture) - (rgba ? newNImages : 0);
    Value& field = recordField(subframe, "imageNum");
    field = field.isReal() ? Value(static_cast<double>(imageNum)) : Value(imageNum);
  });
}

// Images appended after the last texture: a number that named no image
// moves up with them, so that it still names none.
void keepDanglingNumbers(Sprite& sprite, int64_t nImages, int64_t oldCount, int64_t added) {
  // With 5 textures, adding one RGBA image puts it at texture 5; a subframe naming texture 5 or 7
  // before moves to 6 or 8, so it does not start showing the new image.
  renumberSubframes(sprite, nImages, [&](int64_t t) { return t >= oldCount ? t + added : t; });
}

}  // namespace

std::vector<ImageUse> imageUses(const Sprite& sprite, ImageRef image) {
  // Throws through textureOf when the image does not exist; matches are by texture index.
  const int64_t wanted = textureOf(sprite, image);
  const int64_t nImages = static_cast<int64_t>(sprite.images().size());
  std::vector<ImageUse> uses;
  forEachSubframe(sprite, [&](const Value& subframe, const ImageUse& at) {
    int64_t texture = 0;
    if (shownTexture(subframe, nImages, &texture) && texture == wanted) uses.push_back(at);
  });
  return uses;
}

std::vector<int64_t> textureUseCounts(const Sprite& sprite) {
  const int64_t nImages = static_cast<int64_t>(sprite.images().size());
  std::vector<int64_t> counts(static_cast<size_t>(nImages) + sprite.rgbaImages().size(), 0);
  forEachSubframe(sprite, [&](const Value& subframe, const ImageUse&) {
    int64_t texture = 0;
    // Texture numbers past the last image are not counted.
    if (shownTexture(subframe, nImages, &texture) && static_cast<uint64_t>(texture) < counts.size())
      ++counts[static_cast<size_t>(texture)];
  });
  return counts;
}

std::string describeUses(const std::vector<ImageUse>& uses) {
  // `uses` must not be empty. Positions show from 1, as in "used by animation 1, frame 2, subframe
  // 1 and 2 more".
  const ImageUse& first = uses.front();
  std::string text = "used by animation " + std::to_string(first.animation + 1) + ", frame " +
                     std::to_string(first.frame + 1) + ", subframe " + std::to_string(first.subframe + 1);
  if (uses.size() > 1) text += " and " + std::to_string(uses.size() - 1) + " more";
  return text;
}

ImageRef addRgbaImage(Sprite& sprite, int64_t width, int64_t height, Bytes pixels) {
  List& rgbaImages = sprite.rgbaImages();
  const int64_t nImages = static_cast<int64_t>(sprite.images().size());
  const int64_t oldCount = nImages + static_cast<int64_t>(rgbaImages.size());
  // Appended last, its texture is oldCount, so no texture that named an image moves.
  rgbaImages.push_back(imageTriple(width, height, std::move(pixels), 4));
  setCounts(sprite);
  keepDanglingNumbers(sprite, nImages, oldCount, 1);
  return {1, static_cast<int64_t>(rgbaImages.size()) - 1};
}

void replaceImage(Sprite& sprite, ImageRef image, int64_t width, int64_t height, Bytes pixels) {
  // Size and pixels may change, but the texture index stays, so no subframe needs renumbering.
  checkImage(sprite, image);
  kindList(sprite, image.rgba)[image.imageNum] =
      imageTriple(width, height, std::move(pixels), image.rgba ? 4 : 1);
}

ImageRef duplicateImage(Sprite& sprite, ImageRef image) {
  checkImage(sprite, image);
  const int64_t oldNImages = static_cast<int64_t>(sprite.images().size());
  List& list = kindList(sprite, image.rgba);
  const int64_t oldCount = oldNImages + static_cast<int64_t>(sprite.rgbaImages().size());
  list.push_back(list[image.imageNum].deepCopy());
  setCounts(sprite);
  // A palette copy goes before the RGBA images, which move up by one.
  if (image.rgba)
    keepDanglingNumbers(sprite, oldNImages, oldCount, 1);
  else
    renumberSubframes(sprite, oldNImages, [&](int64_t t) { return t >= oldNImages ? t + 1 : t; });
  return {image.rgba, static_cast<int64_t>(list.size()) - 1};
}

void removeImage(Sprite& sprite, ImageRef image) {
  // An image any subframe shows is never removed; the error names where it is used.
  const std::vector<ImageUse> uses = imageUses(sprite, image);
  if (!uses.empty()) throw SpriteError("the image is " + describeUses(uses));
  const int64_t removed = textureOf(sprite, image);
  const int64_t oldNImages = static_cast<int64_t>(sprite.images().size());
  List& list = kindList(sprite, image.rgba);
  list.erase(list.begin() + image.imageNum);
  setCounts(sprite);
  // Every texture above the removed one, including numbers that named no image, moves down by one.
  renumberSubframes(sprite, oldNImages, [&](int64_t t) { return t > removed ? t - 1 : t; });
}

int64_t removeUnusedImages(Sprite& sprite) {
  const int64_t oldNImages = static_cast<int64_t>(sprite.images().size());
  const int64_t ntextures = oldNImages + static_cast<int64_t>(sprite.rgbaImages().size());
  std::vector<bool> used(static_cast<size_t>(ntextures), false);
  forEachSubframe(sprite, [&](const Value& subframe, const ImageUse&) {
    int64_t texture = 0;
    if (shownTexture(subframe, oldNImages, &texture) && texture < ntextures) used[texture] = true;
  });
  // removedBefore[t]: how many removed textures come before texture t.
  std::vector<int64_t> removedBefore(static_cast<size_t>(ntextures) + 1, 0);
  // Example: with 5 textures and used = {yes, no, yes, no, yes}, removedBefore is {0, 0, 1, 1, 2,
  // 2}, so 2 are removed.
  for (int64_t t = 0; t < ntextures; ++t) removedBefore[t + 1] = removedBefore[t] + (used[t] ? 0 : 1);
  const int64_t removed = removedBefore[ntextures];
  // Nothing unused: the document, including its counts, is left as it is.
  if (removed == 0) return 0;
  for (int rgba : {0, 1}) {
    List& list = kindList(sprite, rgba);
    List kept;
    // RGBA image k is texture oldNImages + k; kept images keep their order.
    const int64_t base = rgba ? oldNImages : 0;
    for (size_t k = 0; k < list.size(); ++k)
      if (used[base + k]) kept.push_back(std::move(list[k]));
    list = std::move(kept);
  }
  setCounts(sprite);
  renumberSubframes(sprite, oldNImages,
                    [&](int64_t t) { return t - (t < ntextures ? removedBefore[t] : removed); });
  return removed;
}

}  // namespace qorl
