/*
 * Builds the deterministic documents the benchmarks measure. Each one starts from baseSprite,
 * which fills 16x16 indexed images and square RGBA images with bytes from pattern and sets a
 * 1024-byte palette along with its per-channel lists. The public builders then append animations
 * that point at those images. Because pattern depends only on its size and seed, every call gives
 * the same bytes.
 */
#include "bench_documents.h"

#include <cstdint>

namespace qorl::bench {

namespace {

// Each byte is the top eight bits of a linear congruential step, so the output depends only on
// size and seed. Seed 0 starts from state 1.
std::string pattern(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// ntextures counts both kinds of image. An rgbaSide of 32 gives 32*32*4 = 4096 bytes per RGBA
// image.
Sprite baseSprite(int indexedImages, int rgbaImages, int rgbaSide) {
  Sprite s;
  List images, rgba;
  for (int i = 0; i < indexedImages; ++i)
    images.push_back(Value::tuple({16, 16, Value::bytes(pattern(256, i))}));
  for (int i = 0; i < rgbaImages; ++i)
    rgba.push_back(
        Value::tuple({rgbaSide, rgbaSide, Value::bytes(pattern(size_t(rgbaSide) * rgbaSide * 4, i))}));
  s.setAttr("animations", Value::list());
  s.setAttr("images", Value::list(std::move(images)));
  s.setAttr("nImages", indexedImages);
  s.setAttr("rgbaImages", Value::list(std::move(rgba)));
  s.setAttr("ntextures", indexedImages + rgbaImages);
  const std::string pal = pattern(1024, 99);
  s.setAttr("pal", Value::bytes(pal));
  for (const char* channel : {"palR", "palG", "palB"}) {
    List values;
    for (int i = 0; i < 256; ++i)
      values.push_back(static_cast<uint8_t>(pal[4 * i + (channel[3] == 'R'   ? 0
                                                         : channel[3] == 'G' ? 1
                                                                             : 2)]));
    s.setAttr(channel, Value::list(std::move(values)));
  }
  return s;
}

}  // namespace

Sprite pixelHeavySprite() {
  Sprite s = baseSprite(0, 400, 256);
  List& anims = s.animations();
  for (int i = 0; i < 400; ++i) {
    // One animation per image: animation i's first subframe shows RGBA image i.
    Value anim = Sprite::_getEmptyAnim();
    Value& sub = recordField(anim.asList()[0], "subframes").asList()[0];
    recordField(sub, "imageNum") = i;
    recordField(sub, "rgba") = 1;
    anims.push_back(anim);
  }
  return s;
}

Sprite manySmallImagesSprite(int count) {
  Sprite s = baseSprite(0, count, 32);
  Value anim = Sprite::_getEmptyAnim();
  Value& sub = recordField(anim.asList()[0], "subframes").asList()[0];
  recordField(sub, "rgba") = 1;
  s.animations().push_back(anim);
  return s;
}

Sprite structureHeavySprite() {
  Sprite s = baseSprite(10, 0, 0);
  List& anims = s.animations();
  int n = 0;
  for (int a = 0; a < 2000; ++a) {
    List frames;
    for (int f = 0; f < 20; ++f) {
      Value frame = Sprite::_getEmptyFrame();
      recordField(frame, "extraX") = f;
      List& subs = recordField(frame, "subframes").asList();
      // Dropping the empty frame's default subframe leaves exactly five per frame. n runs over all
      // 200,000 subframes; n=151 gives x=1 and y=74*5=370.
      subs.clear();
      for (int k = 0; k < 5; ++k, ++n) {
        Value sub = Sprite::_getEmptySubframe();
        recordField(sub, "x") = n % 300 - 150;
        recordField(sub, "y") = n % 77 * 5;
        recordField(sub, "imageNum") = n % 10;
        recordField(sub, "direction") = n % 2;
        recordField(sub, "alpha") = n % 256;
        recordField(sub, "scaleX") = 1.0 + (n % 7) * 0.25;
        subs.push_back(sub);
      }
      frames.push_back(frame);
    }
    anims.push_back(Value::list(std::move(frames)));
  }
  return s;
}

Sprite twoThousandSubframesSprite() {
  Sprite s = baseSprite(20, 0, 0);
  List& anims = s.animations();
  for (int a = 0; a < 100; ++a) {
    List frames;
    for (int f = 0; f < 20; ++f) {
      Value frame = Sprite::_getEmptyFrame();
      recordField(frame, "extraX") = f;
      // The default subframe is kept. x runs from -50 to 49, and imageNum cycles over the 20
      // indexed images.
      Value& sub = recordField(frame, "subframes").asList()[0];
      recordField(sub, "x") = a - 50;
      recordField(sub, "imageNum") = (a + f) % 20;
      frames.push_back(frame);
    }
    anims.push_back(Value::list(std::move(frames)));
  }
  return s;
}

}  // namespace qorl::bench
