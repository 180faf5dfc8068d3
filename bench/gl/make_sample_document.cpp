// Writes the sample document that the render benchmark draws: 40 indexed
// and 10 RGBA images of 64 x 64, and 4 animations of 25 frames, each frame
// six subframes spread over the view.
#include <cstdio>
#include <exception>
#include <string>

#include "format/sprite_file.h"
#include "model/sprite.h"

using namespace qorl;

namespace {

// Fills `bytes` bytes so that byte i is (i*31 + seed*7) mod 256. Seed 1 gives 7, 38, 69 for i 0 to
// 2, so every run writes an identical document.
std::string pattern(size_t bytes, int seed) {
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i)
    s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7) & 0xff);
  return s;
}

// Builds a square image as a (side, side, pixels) tuple. At side 64 the pixels take 4,096 bytes
// with 1 byte per pixel and 16,384 bytes with 4.
Value image(int side, int bytesPerPixel, int seed) {
  return Value::tuple(
      {Value(side), Value(side), Value::bytes(pattern(size_t(side) * side * bytesPerPixel, seed))});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.sprite\n", argv[0]);
    return 2;
  }
  constexpr int kIndexed = 40, kRgba = 10, kAnims = 4, kFrames = 25, kSubframes = 6;
  Sprite s;
  List images, rgbaImages, palR, palG, palB;
  for (int i = 0; i < kIndexed; ++i) images.push_back(image(64, 1, i));
  for (int i = 0; i < kRgba; ++i) rgbaImages.push_back(image(64, 4, i));
  const std::string pal = pattern(1024, 1);
  // Splits the 1,024-byte palette into 256 groups of four and puts the first three bytes of each
  // group in palR, palG and palB. The cast to unsigned char keeps each value in 0..255 instead of
  // a negative char.
  for (int i = 0; i < 256; ++i) {
    palR.push_back(Value(static_cast<unsigned char>(pal[4 * i])));
    palG.push_back(Value(static_cast<unsigned char>(pal[4 * i + 1])));
    palB.push_back(Value(static_cast<unsigned char>(pal[4 * i + 2])));
  }
  s.setAttr("images", Value::list(images));
  s.setAttr("nImages", Value(kIndexed));
  s.setAttr("rgbaImages", Value::list(rgbaImages));
  s.setAttr("ntextures", Value(kIndexed + kRgba));
  s.setAttr("pal", Value::bytes(pal));
  s.setAttr("palR", Value::list(palR));
  s.setAttr("palG", Value::list(palG));
  s.setAttr("palB", Value::list(palB));
  s.setAttr("textures", Value::list());
  s.setAttr("texsize", Value::list());
  List anims;
  for (int a = 0; a < kAnims; ++a) {
    List frames;
    for (int f = 0; f < kFrames; ++f) {
      List subs;
      for (int k = 0; k < kSubframes; ++k) {
        Value sub = Sprite::_getEmptySubframe();
        // The sums are never negative, so x and y fall in -80..79. For a=1, f=2, k=3, x is
        // (41+26+87) % 160 - 80 = 74.
        recordField(sub, "x") = Value((a * 41 + f * 13 + k * 29) % 160 - 80);
        recordField(sub, "y") = Value((a * 17 + f * 7 + k * 37) % 160 - 80);
        // imageNum runs over 0..49, which covers both image lists counted together.
        recordField(sub, "imageNum") = Value((a + f + k) % (kIndexed + kRgba));
        recordField(sub, "direction") = Value(k % 2);
        // f is at most 24, so f*5 stays under 128 and alpha ranges over 128..248.
        recordField(sub, "alpha") = Value(128 + (f * 5) % 128);
        subs.push_back(sub);
      }
      Value frame = Sprite::_getEmptyFrame();
      recordField(frame, "subframes") = Value::list(subs);
      frames.push_back(frame);
    }
    anims.push_back(Value::list(frames));
  }
  s.setAttr("animations", Value::list(anims));
  // A failed write prints its message and exits 1, kept apart from the usage exit 2.
  try {
    writeSpriteFile(s, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
