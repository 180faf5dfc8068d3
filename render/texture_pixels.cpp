#include "render/texture_pixels.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "render/decode.h"

namespace qorl {

int bestTextureSize(int64_t dim, int maxTextureSize) {
  const int64_t boundary = std::min<int64_t>({maxTextureSize, kLargestTextureSize, dim});
  int64_t size = 1;
  while (size < boundary) size *= 2;
  return static_cast<int>(size);
}

namespace {

std::string textureWhere(int64_t index) { return "texture " + std::to_string(index); }

struct ImageEntry {
  int64_t width = 0;
  int64_t height = 0;
  const Bytes* pixels = nullptr;
};

// (width, height, pixels) with the pixel string exactly as long as the size
// says, so no later step reads past it.
ImageEntry readImageEntry(const Value& entry, int64_t bytesPerPixel, const std::string& where) {
  const std::vector<Value>* items = nullptr;
  if (entry.isTuple()) items = &entry.asTuple();
  if (entry.isList()) items = &entry.asList();
  if (!items || items->size() != 3) {
    throw SpriteError(where + ": image entry must be a (width, height, pixels) triple, not " +
                      (items ? std::to_string(items->size()) + " items" : std::string(entry.typeName())));
  }
  ImageEntry image;
  try {
    image.width = (*items)[0].asInt();
    image.height = (*items)[1].asInt();
    image.pixels = &(*items)[2].asBytes();
  } catch (const std::exception& e) {
    throw SpriteError(where + ": " + e.what());
  }
  constexpr int64_t kMaxSide = 0x7fffffff;
  if (image.width < 0 || image.height < 0 || image.width > kMaxSide || image.height > kMaxSide) {
    throw SpriteError(where + ": impossible image size " + std::to_string(image.width) + "x" +
                      std::to_string(image.height));
  }
  // Both sides are below 2^31, so the product times 4 fits 64 bits.
  const uint64_t expected = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) *
                            static_cast<uint64_t>(bytesPerPixel);
  if (image.pixels->size() != expected) {
    throw SpriteError(where + ": a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                      " image needs " + std::to_string(expected) + " bytes of pixels, not " +
                      std::to_string(image.pixels->size()));
  }
  return image;
}

// Box-filtered reduction of a w x h image (both at least 1) to newW x newH
// (each from 1 to the source size). Colour is averaged weighted by alpha, so
// transparent texels (whatever their colour) do not darken or tint the edges
// of the shape.
std::string shrinkRGBA(std::string_view src, int64_t w, int64_t h, int64_t newW, int64_t newH) {
  std::string out(static_cast<size_t>(newW * newH * 4), '\0');
  for (int64_t dy = 0; dy < newH; ++dy) {
    const int64_t y0 = dy * h / newH;
    const int64_t y1 = std::max(y0 + 1, (dy + 1) * h / newH);
    for (int64_t dx = 0; dx < newW; ++dx) {
      const int64_t x0 = dx * w / newW;
      const int64_t x1 = std::max(x0 + 1, (dx + 1) * w / newW);
      double r = 0, g = 0, b = 0, a = 0;
      for (int64_t y = y0; y < y1; ++y) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(src.data()) + (y * w + x0) * 4;
        for (int64_t x = x0; x < x1; ++x, p += 4) {
          r += p[0] * double(p[3]);
          g += p[1] * double(p[3]);
          b += p[2] * double(p[3]);
          a += p[3];
        }
      }
      const double count = double((y1 - y0) * (x1 - x0));
      unsigned char* q = reinterpret_cast<unsigned char*>(&out[(dy * newW + dx) * 4]);
      if (a > 0) {
        q[0] = static_cast<unsigned char>(std::lround(r / a));
        q[1] = static_cast<unsigned char>(std::lround(g / a));
        q[2] = static_cast<unsigned char>(std::lround(b / a));
      }
      q[3] = static_cast<unsigned char>(std::lround(a / count));
    }
  }
  return out;
}

// The size an image of w x h (both at least 1) is shrunk to so that it fits
// a tw x th texture, keeping its proportions: the tighter side fills its
// texture exactly, the other follows (never below 1 or above its own size).
std::pair<int64_t, int64_t> fittedSize(int64_t w, int64_t h, int tw, int th) {
  if (w <= tw && h <= th) return {w, h};
  if (w * th >= h * tw) return {tw, std::clamp<int64_t>(h * tw / w, 1, h)};
  return {std::clamp<int64_t>(w * th / h, 1, w), th};
}

}  // namespace

TexturePixels texturePixels(const Sprite& sprite, int64_t index, int maxTextureSize) {
  const std::string where = textureWhere(index);
  if (maxTextureSize < 1) throw SpriteError(where + ": no texture size is available");
  const int64_t nIndexed = sprite.nImages();
  const bool indexed = index < nIndexed;
  const List& entries = indexed ? sprite.images() : sprite.rgbaImages();
  const int64_t position = indexed ? index : index - nIndexed;
  if (index < 0 || position < 0 || static_cast<uint64_t>(position) >= entries.size()) {
    throw SpriteError(where + ": the sprite has no image for it (" + std::to_string(sprite.images().size()) +
                      " indexed, " + std::to_string(sprite.rgbaImages().size()) + " RGBA)");
  }
  const ImageEntry image = readImageEntry(entries[static_cast<size_t>(position)], indexed ? 1 : 4, where);

  TexturePixels out;
  out.width_ = bestTextureSize(image.width, maxTextureSize);
  out.height_ = bestTextureSize(image.height, maxTextureSize);
  if (image.width == 0 || image.height == 0) {
    // Nothing to show (and nothing to shrink): transparent black.
    out.owned_.assign(out.size(), '\0');
    return out;
  }

  std::string decoded;
  std::string_view pixels = *image.pixels;
  if (indexed) {
    try {
      decoded = rgbaDecode(*image.pixels, sprite.pal());
    } catch (const std::exception& e) {
      throw SpriteError(where + ": " + e.what());
    }
    pixels = decoded;
  }
  const auto [w, h] = fittedSize(image.width, image.height, out.width_, out.height_);
  if (w != image.width || h != image.height) {
    decoded = shrinkRGBA(pixels, image.width, image.height, w, h);
    pixels = decoded;
  }
  out.imageWidth_ = w;
  out.imageHeight_ = h;

  if (w == out.width_ && h == out.height_) {
    if (pixels.data() == image.pixels->data()) {
      out.borrowed_ = image.pixels;
    } else {
      out.owned_ = std::move(decoded);
    }
    return out;
  }
  // Centred; odd slack leaves the spare column and row after the image.
  out.owned_.assign(out.size(), '\0');
  const int64_t left = (out.width_ - w) / 2;
  const int64_t bottom = (out.height_ - h) / 2;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int64_t row = 0; row < h; ++row) {
    std::copy_n(pixels.data() + row * rowBytes, rowBytes,
                out.owned_.begin() + ((bottom + row) * out.width_ + left) * 4);
  }
  return out;
}

}  // namespace qorl
