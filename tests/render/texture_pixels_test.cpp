// The texels of each texture, without GL: padding, shrinking in either
// direction, images without pixels, and every way an image entry can be
// refused. Small texture limits stand in for GL_MAX_TEXTURE_SIZE so that
// the shrink path runs on small images.
#include "render/texture_pixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gl/gl_test_support.h"

namespace qorl {
namespace {

using namespace gltest;

constexpr RGBA kClearMagenta{255, 0, 255, 0};
constexpr RGBA kNothing{0, 0, 0, 0};

RGBA texel(const TexturePixels& t, int x, int y) {
  const unsigned char* p = t.data() + (static_cast<size_t>(y) * t.width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void expectTexel(const TexturePixels& t, int x, int y, RGBA c) {
  const RGBA got = texel(t, x, y);
  EXPECT_EQ(got.r, c.r) << "texel " << x << "," << y;
  EXPECT_EQ(got.g, c.g) << "texel " << x << "," << y;
  EXPECT_EQ(got.b, c.b) << "texel " << x << "," << y;
  EXPECT_EQ(got.a, c.a) << "texel " << x << "," << y;
}

Sprite rgbaSprite(const TestImage& img) { return makeSprite({}, {img}, {}); }

TEST(TexturePixels, BestSizeIsClampedByTheLimit) {
  EXPECT_EQ(bestTextureSize(0, 64), 1);
  EXPECT_EQ(bestTextureSize(-3, 64), 1);
  EXPECT_EQ(bestTextureSize(33, 64), 64);
  EXPECT_EQ(bestTextureSize(65, 64), 64);
  EXPECT_EQ(bestTextureSize(int64_t{1} << 62, 1 << 30), kLargestTextureSize);
}

// 3 x 5 in 4 x 8: the image at column 0, row 1; everything else transparent.
// An image that fills its texture is passed on without a copy.
TEST(TexturePixels, ImageIsCentredInTransparentBlack) {
  TestImage img = solidRGBA(3, 5, kRed);
  setPixel(img, 0, 0, kBlue);  // first stored row, first column
  const Sprite s = rgbaSprite(img);
  const TexturePixels t = texturePixels(s, 0, 64);
  ASSERT_EQ(t.width(), 4);
  ASSERT_EQ(t.height(), 8);
  expectTexel(t, 0, 1, kBlue);
  expectTexel(t, 2, 5, kRed);
  for (int y = 0; y < 8; ++y) expectTexel(t, 3, y, kNothing);
  for (int x = 0; x < 4; ++x) {
    expectTexel(t, x, 0, kNothing);
    expectTexel(t, x, 6, kNothing);
  }

  const Sprite exact = rgbaSprite(solidRGBA(4, 2, kGreen));
  const TexturePixels same = texturePixels(exact, 0, 64);
  EXPECT_EQ(same.data(),
            reinterpret_cast<const unsigned char*>(exact.rgbaImages()[0].asTuple()[2].asBytes().data()));
}

// Too wide for the limit: 8 x 2 becomes 4 x 1 (half-size box filter) at the
// bottom of a 4 x 2 texture; too tall: 2 x 8 becomes 1 x 4 at the left of a
// 2 x 4 one. Indexed images are decoded before shrinking.
TEST(TexturePixels, ShrinkKeepsProportionsInBothDirections) {
  TestImage wide = solidRGBA(8, 2, kRed);
  for (int y = 0; y < 2; ++y)
    for (int x = 4; x < 8; ++x) setPixel(wide, x, y, kGreen);
  const TexturePixels w = texturePixels(rgbaSprite(wide), 0, 4);
  ASSERT_EQ(w.width(), 4);
  ASSERT_EQ(w.height(), 2);
  EXPECT_EQ(w.imageWidth(), 4);
  EXPECT_EQ(w.imageHeight(), 1);
  expectTexel(w, 0, 0, kRed);
  expectTexel(w, 1, 0, kRed);
  expectTexel(w, 2, 0, kGreen);
  expectTexel(w, 3, 0, kGreen);
  for (int x = 0; x < 4; ++x) expectTexel(w, x, 1, kNothing);

  // Palette index i: red i, green 255 - i, blue 7; index 0 is transparent.
  TestImage tall{2, 8, std::string(16, char(9))};
  for (int y = 0; y < 4; ++y) tall.pixels[y * 2] = tall.pixels[y * 2 + 1] = char(200);
  const Sprite indexed = makeSprite({tall}, {}, {});
  const TexturePixels h = texturePixels(indexed, 0, 4);
  ASSERT_EQ(h.width(), 2);
  ASSERT_EQ(h.height(), 4);
  EXPECT_EQ(h.imageWidth(), 1);
  EXPECT_EQ(h.imageHeight(), 4);
  expectTexel(h, 0, 0, RGBA{200, 55, 7, 255});
  expectTexel(h, 0, 1, RGBA{200, 55, 7, 255});
  expectTexel(h, 0, 2, RGBA{9, 246, 7, 255});
  for (int y = 0; y < 4; ++y) expectTexel(h, 1, y, kNothing);
}

// Transparent texels do not tint the average: a clear magenta texel beside
// an opaque blue one shrinks to blue at half opacity.
TEST(TexturePixels, ShrinkWeighsColourByAlpha) {
  TestImage img = solidRGBA(2, 1, kBlue);
  setPixel(img, 0, 0, kClearMagenta);
  const TexturePixels t = texturePixels(rgbaSprite(img), 0, 1);
  ASSERT_EQ(t.width(), 1);
  ASSERT_EQ(t.height(), 1);
  expectTexel(t, 0, 0, RGBA{0, 0, 255, 128});
}

// A side of 0 means no pixels, whatever the other side says: a transparent
// texture, never a read of the (empty) pixel string.
TEST(TexturePixels, ImagesWithoutPixelsGiveTransparentTextures) {
  const int64_t kHuge = 2147483647;
  const struct {
    int64_t w, h;
    bool indexed;
    int tw, th;
  } cases[] = {{kHuge, 0, false, 16, 1}, {kHuge, 0, true, 16, 1}, {0, kHuge, false, 1, 16},
               {0, kHuge, true, 1, 16},  {0, 0, false, 1, 1},     {0, 5, true, 1, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.indexed ? " indexed" : " RGBA"));
    const TestImage img{c.w, c.h, ""};
    const Sprite s = c.indexed ? makeSprite({img}, {}, {}) : rgbaSprite(img);
    const TexturePixels t = texturePixels(s, 0, 16);
    ASSERT_EQ(t.width(), c.tw);
    ASSERT_EQ(t.height(), c.th);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data()), t.size()), std::string(t.size(), '\0'));
  }
}

TEST(TexturePixels, BadEntriesAreRefusedNamingTheTexture) {
  const struct {
    const char* what;
    Value entry;
    bool indexed;
  } cases[] = {
      {"short pixel string", Value::tuple({Value(4), Value(4), Value::bytes(std::string(10, 'x'))}), false},
      {"long pixel string", Value::tuple({Value(1), Value(1), Value::bytes(std::string(5, 'x'))}), false},
      {"negative width", Value::tuple({Value(-4), Value(0), Value::bytes("")}), false},
      {"byte count past 64 bits", Value::tuple({Value(2147483647), Value(2147483647), Value::bytes("")}),
       false},
      {"side past 31 bits", Value::tuple({Value(int64_t{1} << 33), Value(1), Value::bytes("")}), true},
      {"two items", Value::tuple({Value(4), Value(4)}), false},
      {"not a sequence", Value(7), true},
      {"width not a number", Value::tuple({Value::bytes("4"), Value(1), Value::bytes("x")}), true},
      {"pixels not bytes", Value::tuple({Value(1), Value(1), Value(7)}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sprite s = c.indexed ? makeSprite({solidRGBA(1, 1, kRed)}, {}, {}) : makeSprite({}, {}, {});
    s.attr(c.indexed ? "images" : "rgbaImages").asList() = List{c.entry};
    try {
      texturePixels(s, 0, 64);
      ADD_FAILURE() << "accepted";
    } catch (const SpriteError& e) {
      EXPECT_NE(std::string(e.what()).find("texture 0"), std::string::npos) << e.what();
    }
  }

  // A missing image, a texture index outside the lists, a short palette.
  Sprite s = makeSprite({TestImage{1, 1, "\x05"}}, {solidRGBA(1, 1, kRed)}, {});
  EXPECT_NO_THROW(texturePixels(s, 1, 64));
  EXPECT_THROW(texturePixels(s, 2, 64), SpriteError);
  EXPECT_THROW(texturePixels(s, -1, 64), SpriteError);
  EXPECT_THROW(texturePixels(s, 0, 0), SpriteError);
  s.setAttr("pal", Value::bytes(std::string(1000, '\0')));
  EXPECT_THROW(texturePixels(s, 0, 64), SpriteError);
}

}  // namespace
}  // namespace qorl
