#include "editor/thumbnail.h"

#include <algorithm>
#include <cmath>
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

Thumbnail blank(ThumbnailSize size) {
  Thumbnail t;
  t.width = size.width;
  t.height = size.height;
  t.rgb.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3);
  return t;
}

// For each thumbnail column (or row), the image column (row) it shows.
std::vector<int64_t> nearestSource(int thumbnailSide, int64_t imageSide) {
  std::vector<int64_t> source(static_cast<size_t>(thumbnailSide));
  for (int i = 0; i < thumbnailSide; ++i)
    source[i] = static_cast<int64_t>((2 * static_cast<__int128>(i) + 1) * imageSide / (2 * thumbnailSide));
  return source;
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

ThumbnailSize thumbnailSize(int64_t width, int64_t height) {
  if (width * height <= kMaxThumbnailPixels) return {static_cast<int>(width), static_cast<int>(height)};
  const double scale =
      static_cast<double>(kOversizeThumbnailSide) / static_cast<double>(std::max(width, height));
  return {static_cast<int>(std::clamp<int64_t>(std::llround(width * scale), 1, kOversizeThumbnailSide)),
          static_cast<int>(std::clamp<int64_t>(std::llround(height * scale), 1, kOversizeThumbnailSide))};
}

Thumbnail paletteThumbnail(int64_t width, int64_t height, std::string_view indices, std::string_view pal) {
  if (!holdsPixels(width, height, indices.size(), 1) || pal.size() < 1024) return {};
  Thumbnail t = blank(thumbnailSize(width, height));
  const std::vector<int64_t> columns = nearestSource(t.width, width);
  const std::vector<int64_t> rows = nearestSource(t.height, height);
  for (int y = 0; y < t.height; ++y) {
    // Thumbnail row y (from the top) is stored row height-1-y; column x is
    // stored column width-1-x.
    const unsigned char* row =
        reinterpret_cast<const unsigned char*>(indices.data()) + (height - 1 - rows[y]) * width;
    uint8_t* out = t.rgb.data() + static_cast<size_t>(y) * t.width * 3;
    for (int x = 0; x < t.width; ++x) {
      const size_t entry = 4u * row[width - 1 - columns[x]];
      out[3 * x] = static_cast<uint8_t>(pal[entry]);
      out[3 * x + 1] = static_cast<uint8_t>(pal[entry + 1]);
      out[3 * x + 2] = static_cast<uint8_t>(pal[entry + 2]);
    }
  }
  return t;
}

Thumbnail rgbaThumbnail(int64_t width, int64_t height, std::string_view rgba) {
  if (!holdsPixels(width, height, rgba.size(), 4)) return {};
  Thumbnail t = blank(thumbnailSize(width, height));
  const std::vector<int64_t> columns = nearestSource(t.width, width);
  const std::vector<int64_t> rows = nearestSource(t.height, height);
  for (int y = 0; y < t.height; ++y) {
    const unsigned char* row =
        reinterpret_cast<const unsigned char*>(rgba.data()) + (height - 1 - rows[y]) * width * 4;
    uint8_t* out = t.rgb.data() + static_cast<size_t>(y) * t.width * 3;
    for (int x = 0; x < t.width; ++x) {
      const unsigned char* pixel = row + 4 * columns[x];
      const unsigned alpha = pixel[3];
      const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
      const unsigned back = light ? kCheckerLight : kCheckerDark;
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<uint8_t>((pixel[c] * alpha + back * (255 - alpha) + 127) / 255);
    }
  }
  return t;
}

namespace {

// The document's two image lists and its palette (null when missing),
// looked up once for any number of images.
struct TextureLists {
  const List& indexed;
  const List& rgba;
  const std::string* pal;
};

TextureLists texturesOf(const Sprite& sprite) {
  const std::string* pal = sprite.has("pal") && sprite.attr("pal").isBytes() ? &sprite.pal() : nullptr;
  return {sprite.images(), sprite.rgbaImages(), pal};
}

// The record of texture index k, its palette (null for an RGBA image or a
// missing palette) and whether it is an indexed image.
struct TextureEntry {
  ImageEntry image;
  bool indexed = false;
  const std::string* pal = nullptr;
};

TextureEntry textureEntry(const TextureLists& lists, int64_t k) {
  const int64_t n = static_cast<int64_t>(lists.indexed.size());
  if (k < 0 || k >= n + static_cast<int64_t>(lists.rgba.size()))
    throw SpriteError("texture index " + std::to_string(k) + " names no image");
  if (k >= n) return {entryOf(lists.rgba[k - n]), false, nullptr};
  return {entryOf(lists.indexed[k]), true, lists.pal};
}

// The same checks as paletteThumbnail and rgbaThumbnail make before they
// make any pixels.
ThumbnailSize sizeOf(const TextureEntry& t) {
  const ImageEntry& e = t.image;
  if (!e.pixels) return {};
  if (t.indexed && (!t.pal || t.pal->size() < 1024)) return {};
  if (!holdsPixels(e.width, e.height, e.pixels->size(), t.indexed ? 1 : 4)) return {};
  return thumbnailSize(e.width, e.height);
}

}  // namespace

Thumbnail thumbnailOf(const Sprite& sprite, int64_t k) {
  const TextureEntry t = textureEntry(texturesOf(sprite), k);
  const ImageEntry& e = t.image;
  if (!e.pixels) return {};
  if (!t.indexed) return rgbaThumbnail(e.width, e.height, *e.pixels);
  if (!t.pal) return {};
  return paletteThumbnail(e.width, e.height, *e.pixels, *t.pal);
}

std::vector<ThumbnailSize> thumbnailSizesOf(const Sprite& sprite) {
  const TextureLists lists = texturesOf(sprite);
  const int64_t count = static_cast<int64_t>(lists.indexed.size() + lists.rgba.size());
  std::vector<ThumbnailSize> sizes(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) sizes[static_cast<size_t>(k)] = sizeOf(textureEntry(lists, k));
  return sizes;
}

}  // namespace qorl
