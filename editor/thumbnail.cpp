#include "editor/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/document_images.h"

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

}  // namespace

ThumbnailSize thumbnailSize(int64_t width, int64_t height) {
  if (width * height <= kMaxThumbnailPixels) return {static_cast<int>(width), static_cast<int>(height)};
  const double scale =
      static_cast<double>(kOversizeThumbnailSide) / static_cast<double>(std::max(width, height));
  return {static_cast<int>(std::clamp<int64_t>(std::llround(width * scale), 1, kOversizeThumbnailSide)),
          static_cast<int>(std::clamp<int64_t>(std::llround(height * scale), 1, kOversizeThumbnailSide))};
}

Thumbnail paletteThumbnail(int64_t width, int64_t height, std::string_view indices, std::string_view pal) {
  if (!holdsPixels(width, height, indices.size(), 1) || pal.size() < kPaletteBytes) return {};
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

// The palette, or null when the document has none.
const std::string* paletteOf(const Sprite& sprite) {
  return sprite.has("pal") && sprite.attr("pal").isBytes() ? &sprite.pal() : nullptr;
}

// The image of texture index k (no pixels when its entry is damaged), its
// palette (null for an RGBA image or a missing palette) and whether it is
// an indexed image.
struct TextureImage {
  ImageEntry image;
  bool indexed = false;
  const std::string* pal = nullptr;
};

TextureImage textureImage(const Sprite& sprite, const std::string* pal, int64_t k) {
  ImageRef ref;
  const Value* entry = textureEntry(sprite, k, &ref);
  if (!entry) throw SpriteError("texture index " + std::to_string(k) + " names no image");
  return {tryImageEntry(*entry, ref.rgba).value_or(ImageEntry{}), !ref.rgba, ref.rgba ? nullptr : pal};
}

// The same checks as paletteThumbnail and rgbaThumbnail make before they
// make any pixels.
ThumbnailSize sizeOf(const TextureImage& t) {
  const ImageEntry& e = t.image;
  if (!e.pixels) return {};
  if (t.indexed && (!t.pal || t.pal->size() < kPaletteBytes)) return {};
  if (!holdsPixels(e.width, e.height, e.pixels->size(), t.indexed ? 1 : 4)) return {};
  return thumbnailSize(e.width, e.height);
}

}  // namespace

Thumbnail thumbnailOf(const Sprite& sprite, int64_t k) {
  const TextureImage t = textureImage(sprite, paletteOf(sprite), k);
  const ImageEntry& e = t.image;
  if (!e.pixels) return {};
  if (!t.indexed) return rgbaThumbnail(e.width, e.height, *e.pixels);
  if (!t.pal) return {};
  return paletteThumbnail(e.width, e.height, *e.pixels, *t.pal);
}

std::vector<ThumbnailSize> thumbnailSizesOf(const Sprite& sprite) {
  const std::string* pal = paletteOf(sprite);
  const int64_t count = static_cast<int64_t>(sprite.images().size() + sprite.rgbaImages().size());
  std::vector<ThumbnailSize> sizes(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) sizes[static_cast<size_t>(k)] = sizeOf(textureImage(sprite, pal, k));
  return sizes;
}

}  // namespace qorl
