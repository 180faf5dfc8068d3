#include "render/texture_pixels.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "model/document_images.h"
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
  ImageRef ref;
  const Value* entry = textureEntry(sprite, index, &ref);
  if (!entry) {
    throw SpriteError(where + ": the sprite has no image for it (" + std::to_string(sprite.images().size()) +
                      " indexed, " + std::to_string(sprite.rgbaImages().size()) + " RGBA)");
  }
  const bool indexed = !ref.rgba;
  const ImageEntry image = readImageEntry(*entry, ref.rgba, where);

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
