// Helpers for the drawing and view tests: small sprites built in code, the
// scene geometry worked out independently of the drawing code, and searches
// over pixels read back from a real GL buffer.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/sprite.h"
#include "tests/support/document_builder.h"

namespace qorl::gltest {

using test::RGBA;
using test::testPalette;  // index i: red i, green 255 - i, blue 7

constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kGreen{0, 255, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};
constexpr RGBA kWhite{255, 255, 255, 255};

// An image as the document stores it: bottom row first, no padding.
struct TestImage {
  int64_t width = 0;
  int64_t height = 0;
  std::string pixels;
};

inline TestImage solidRGBA(int64_t w, int64_t h, RGBA c) {
  TestImage img{w, h, std::string()};
  for (int64_t i = 0; i < w * h; ++i) img.pixels += std::string{char(c.r), char(c.g), char(c.b), char(c.a)};
  return img;
}

inline void setPixel(TestImage& img, int64_t x, int64_t y, RGBA c) {
  const size_t o = static_cast<size_t>((y * img.width + x) * 4);
  img.pixels[o] = char(c.r);
  img.pixels[o + 1] = char(c.g);
  img.pixels[o + 2] = char(c.b);
  img.pixels[o + 3] = char(c.a);
}

// A sprite with the given images and one animation of one frame holding the
// given subframes.
inline Sprite makeSprite(const std::vector<TestImage>& indexed, const std::vector<TestImage>& rgba,
                         const std::vector<Value>& subframes) {
  test::DocumentBuilder doc;
  for (const auto& i : indexed) doc.paletteImage(i.width, i.height, i.pixels);
  for (const auto& i : rgba) doc.rgbaImage(i.width, i.height, i.pixels);
  return doc.frame(subframes).build();
}

struct SubframeSpec {
  int64_t x = 0, y = 0;
  int64_t imageNum = 0;
  int64_t direction = 1;
  int64_t red = 255, green = 255, blue = 255, alpha = 255;
  double scaleX = 1.0, scaleY = 1.0;
  int64_t rgba = 0;
};

inline Value subframe(const SubframeSpec& s) {
  return test::subframe({{"x", Value(s.x)},
                         {"y", Value(s.y)},
                         {"imageNum", Value(s.imageNum)},
                         {"direction", Value(s.direction)},
                         {"red", Value(s.red)},
                         {"green", Value(s.green)},
                         {"blue", Value(s.blue)},
                         {"alpha", Value(s.alpha)},
                         {"scaleX", Value(s.scaleX)},
                         {"scaleY", Value(s.scaleY)},
                         {"rgba", Value(s.rgba)}});
}

// Where scene points land on a width x height viewport, from the view's
// geometry alone: 45-degree vertical field of view, aspect fixed at 1.0, the
// drawing plane `zoom` units away. Screen coordinates are GL's (y upwards,
// pixel centres at half-integers).
struct SceneGeometry {
  int width = 400, height = 400;
  double zoom = 10;
  double halfExtent() const { return zoom * std::tan(std::atan(1.0) / 2.0); }  // tan 22.5 degrees
  double screenX(double sceneX) const { return width / 2.0 + sceneX / halfExtent() * (width / 2.0); }
  double screenY(double sceneY) const { return height / 2.0 + sceneY / halfExtent() * (height / 2.0); }
  // Sprite pixels: 0.04 scene units each, "y" growing downwards.
  double spriteX(double x) const { return screenX(0.04 * x); }
  double spriteY(double y) const { return screenY(-0.04 * y); }
};

// Pixels read back from GL: RGBA, bottom row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> data;
  RGBA at(int x, int y) const {
    const uint8_t* p = &data[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Bounding box [x0, x1) x [y0, y1) of the pixels that satisfy `pred`; empty
// (x0 >= x1) when none does.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

template <class Pred>
Box boundingBox(const Picture& pic, Pred pred) {
  Box b{pic.width, pic.height, 0, 0};
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      if (pred(pic.at(x, y))) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
  return b;
}

inline bool isLit(RGBA c) { return c.r > 127 || c.g > 127 || c.b > 127; }

}  // namespace qorl::gltest
