// Feeds arbitrary bytes through what Open does before anything reaches GL:
// read, check, then the texels of every texture, with a small largest
// texture (so the shrink path runs on small inputs) and a real one. A
// document the reader accepts must give every texture; each texture must be
// a power-of-two field of the promised size with transparent black around
// the image.

#include <cstdint>
#include <cstdlib>

#include "format/sprite_file.h"
#include "render/texture_pixels.h"

namespace {

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

void checkTexture(const qorl::TexturePixels& t, int limit) {
  if (!isPowerOfTwo(t.width()) || !isPowerOfTwo(t.height()) || t.width() > limit || t.height() > limit)
    std::abort();
  if (t.imageWidth() > t.width() || t.imageHeight() > t.height() || t.imageWidth() < 0 || t.imageHeight() < 0)
    std::abort();
  // Texels outside the centred image are transparent black (every byte of
  // the buffer is read, so a short buffer shows up under ASan too).
  const int64_t left = (t.width() - t.imageWidth()) / 2;
  const int64_t bottom = (t.height() - t.imageHeight()) / 2;
  const unsigned char* p = t.data();
  for (int64_t y = 0; y < t.height(); ++y) {
    for (int64_t x = 0; x < t.width(); ++x, p += 4) {
      const bool inside =
          x >= left && x < left + t.imageWidth() && y >= bottom && y < bottom + t.imageHeight();
      if (!inside && (p[0] | p[1] | p[2] | p[3])) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qorl;
  Sprite sprite;
  try {
    sprite = readSpriteBytes(reinterpret_cast<const char*>(data), size);
  } catch (const SpriteFileError&) {
    return 0;
  }
  // The reader checked the document: every texture must now be possible.
  const int64_t ntextures = sprite.ntextures();
  for (int limit : {4, 16384}) {
    for (int64_t i = 0; i < ntextures; ++i) checkTexture(texturePixels(sprite, i, limit), limit);
  }
  return 0;
}
