// Writes the example document that the editor offers in examples/: a ball
// (palette image) bouncing and squashing, and a star (RGBA image) that turns
// and fades. Run: test_documents_make_example OUTPUT.sprite
#include <cmath>
#include <cstdio>
#include <string>

#include "format/sprite_file.h"
#include "model/sprite.h"

using qorl::List;
using qorl::Sprite;
using qorl::Value;

namespace {

// Palette: 0 transparent, 1..63 a warm gradient for the ball, 64 dark outline.
std::string palette() {
  std::string pal(1024, '\0');
  for (int i = 1; i < 64; ++i) {
    pal[4 * i] = static_cast<char>(120 + 2 * i);
    pal[4 * i + 1] = static_cast<char>(40 + 3 * i);
    pal[4 * i + 2] = static_cast<char>(30 + i / 2);
  }
  pal[4 * 64] = pal[4 * 64 + 1] = pal[4 * 64 + 2] = 20;
  return pal;
}

// A 24x24 shaded ball, one palette index per pixel, bottom row first.
Value ballImage() {
  const int n = 24;
  std::string px(n * n, '\0');
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double dx = x - 11.5, dy = y - 11.5, d = std::sqrt(dx * dx + dy * dy);
      if (d > 11.5) continue;
      if (d > 10.5) {
        px[y * n + x] = 64;
        continue;
      }
      // Lit from the upper left (rows are stored bottom first).
      const double light = std::sqrt(std::pow(x - 8.0, 2) + std::pow(y - 16.0, 2));
      px[y * n + x] = static_cast<char>(std::max(1, 63 - static_cast<int>(light * 3)));
    }
  }
  return Value::tuple({Value(n), Value(n), Value::bytes(px)});
}

// A 16x16 five-pointed star in RGBA.
Value starImage() {
  const int n = 16;
  std::string px(n * n * 4, '\0');
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double dx = x - 7.5, dy = 7.5 - y;
      const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      const double edge = 4.0 + 3.5 * std::pow(std::cos(2.5 * (a - M_PI / 2)), 2);
      if (r > edge) continue;
      char* p = &px[(y * n + x) * 4];
      p[0] = static_cast<char>(255);
      p[1] = static_cast<char>(200 + static_cast<int>(r * 6));
      p[2] = 40;
      p[3] = static_cast<char>(255);
    }
  }
  return Value::tuple({Value(n), Value(n), Value::bytes(px)});
}

Value subframe(int64_t x, int64_t y, int64_t imageNum, double scaleX, double scaleY, int64_t direction = 1,
               int64_t alpha = 255, int64_t rgba = 0) {
  Value s = Sprite::_getEmptySubframe();
  qorl::recordField(s, "x") = Value(x);
  qorl::recordField(s, "y") = Value(y);
  qorl::recordField(s, "imageNum") = Value(imageNum);
  qorl::recordField(s, "direction") = Value(direction);
  qorl::recordField(s, "alpha") = Value(alpha);
  qorl::recordField(s, "scaleX") = Value(scaleX);
  qorl::recordField(s, "scaleY") = Value(scaleY);
  qorl::recordField(s, "rgba") = Value(rgba);
  return s;
}

Value frame(List subframes, int64_t extraX = 99999, int64_t extraY = 99999) {
  Value f = Sprite::_getEmptyFrame();
  qorl::recordField(f, "extraX") = Value(extraX);
  qorl::recordField(f, "extraY") = Value(extraY);
  qorl::recordField(f, "subframes") = Value::list(std::move(subframes));
  return f;
}

Sprite exampleSprite() {
  Sprite s;
  const std::string pal = palette();
  List palR, palG, palB;
  for (int i = 0; i < 256; ++i) {
    palR.push_back(Value(static_cast<int64_t>(static_cast<unsigned char>(pal[4 * i]))));
    palG.push_back(Value(static_cast<int64_t>(static_cast<unsigned char>(pal[4 * i + 1]))));
    palB.push_back(Value(static_cast<int64_t>(static_cast<unsigned char>(pal[4 * i + 2]))));
  }
  s.setAttr("images", Value::list({ballImage()}));
  s.setAttr("nImages", Value(1));
  s.setAttr("rgbaImages", Value::list({starImage()}));
  s.setAttr("ntextures", Value(2));
  s.setAttr("pal", Value::bytes(pal));
  s.setAttr("palR", Value::list(palR));
  s.setAttr("palG", Value::list(palG));
  s.setAttr("palB", Value::list(palB));

  // Animation 1: the ball falls, squashes on the ground and bounces back.
  List bounce;
  const int heights[] = {-60, -48, -30, -8, 0, -8, -30, -48};
  for (int i = 0; i < 8; ++i) {
    const bool squashed = heights[i] == 0;
    bounce.push_back(
        frame({subframe(0, heights[i] + 24, 0, squashed ? 1.3 : 1.0, squashed ? 0.7 : 1.0)}, 0, 24));
  }
  // Animation 2: the star circles the ball, fading out and back, mirrored on
  // the way back.
  List orbit;
  for (int i = 0; i < 6; ++i) {
    const double a = i * M_PI / 3;
    const int64_t x = static_cast<int64_t>(std::lround(40 * std::cos(a)));
    const int64_t y = static_cast<int64_t>(std::lround(20 * std::sin(a)));
    const int64_t alpha = 255 - 30 * (i < 3 ? i : 6 - i);
    orbit.push_back(
        frame({subframe(0, 0, 0, 1.0, 1.0), subframe(x, y, 0, 1.5, 1.5, i < 3 ? 1 : 0, alpha, 1)}));
  }
  s.setAttr("animations", Value::list({Value::list(bounce), Value::list(orbit)}));
  s.validate();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.sprite\n", argv[0]);
    return 2;
  }
  try {
    qorl::writeSpriteFile(exampleSprite(), argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
