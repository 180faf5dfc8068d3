#include "editor/thumbnail.h"

#include <limits>

namespace qorl {

namespace {

// Whether `bytes` holds exactly width x height pixels of `perPixel` bytes
// and the thumbnail's size fits an int.
bool holdsPixels(int64_t width, int64_t height, size_t bytes, uint64_t perPixel) {
  constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * perPixel == bytes;
}

Thumbnail blank(int64_t width, int64_t height) {
  Thumbnail t;
  t.width = static_cast<int>(width);
  t.height = static_cast<int>(height);
  t.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  return t;
}

// Sizes of a triple (width, height, pixels) from the document.
struct ImageEntry {
  int64_t width = 0, height = 0;
  const std::string* pixels = nullptr;
};

ImageEntry entryOf(const Value& image) {
  const std::vector<Value>* items = nullptr;
  if (image.isTuple()) items = &image.asTuple();
  if (image.isList()) items = &image.asList();
  if (!items || items->size() != 3 || !(*items)[0].isNumber() || !(*items)[1].isNumber() ||
      !(*items)[2].isBytes())
    return {};
  if ((*items)[0].isReal() || (*items)[1].isReal()) return {};
  return {(*items)[0].asInt(), (*items)[1].asInt(), &(*items)[2].asBytes()};
}

}  // namespace

Thumbnail paletteThumbnail(int64_t width, int64_t height, const std::string& indices,
                           const std::string& pal) {
  if (!holdsPixels(width, height, indices.size(), 1) || pal.size() < 1024) return {};
  Thumbnail t = blank(width, height);
  for (int64_t y = 0; y < height; ++y) {
    // Thumbnail row y (from the top) is stored row height-1-y; column x is
    // stored column width-1-x.
    const unsigned char* row =
        reinterpret_cast<const unsigned char*>(indices.data()) + (height - 1 - y) * width;
    uint8_t* out = t.rgb.data() + y * width * 3;
    for (int64_t x = 0; x < width; ++x) {
      const size_t entry = 4u * row[width - 1 - x];
      out[3 * x] = static_cast<uint8_t>(pal[entry]);
      out[3 * x + 1] = static_cast<uint8_t>(pal[entry + 1]);
      out[3 * x + 2] = static_cast<uint8_t>(pal[entry + 2]);
    }
  }
  return t;
}

Thumbnail rgbaThumbnail(int64_t width, int64_t height, const std::string& rgba) {
  if (!holdsPixels(width, height, rgba.size(), 4)) return {};
  Thumbnail t = blank(width, height);
  for (int64_t y = 0; y < height; ++y) {
    const unsigned char* row =
        reinterpret_cast<const unsigned char*>(rgba.data()) + (height - 1 - y) * width * 4;
    uint8_t* out = t.rgb.data() + y * width * 3;
    for (int64_t x = 0; x < width; ++x) {
      const unsigned alpha = row[4 * x + 3];
      const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
      const unsigned back = light ? kCheckerLight : kCheckerDark;
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<uint8_t>((row[4 * x + c] * alpha + back * (255 - alpha) + 127) / 255);
    }
  }
  return t;
}

Thumbnail thumbnailOf(const Sprite& sprite, int64_t k) {
  const List& indexed = sprite.images();
  const List& rgba = sprite.rgbaImages();
  const int64_t n = static_cast<int64_t>(indexed.size());
  if (k < 0 || k >= n + static_cast<int64_t>(rgba.size()))
    throw SpriteError("texture index " + std::to_string(k) + " names no image");
  if (k < n) {
    const ImageEntry e = entryOf(indexed[k]);
    if (!e.pixels || !sprite.has("pal") || !sprite.attr("pal").isBytes()) return {};
    return paletteThumbnail(e.width, e.height, *e.pixels, sprite.pal());
  }
  const ImageEntry e = entryOf(rgba[k - n]);
  if (!e.pixels) return {};
  return rgbaThumbnail(e.width, e.height, *e.pixels);
}

}  // namespace qorl
