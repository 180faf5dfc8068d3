// Textures and drawing on a real GL context (Mesa under Xvfb). Positions and
// colours are checked against the scene geometry worked out in the test
// (gl_test_support.h), never against pictures made by the code under test.
#include "render/drawing.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "render/offscreen_gl.h"
#include "render/scene.h"
#include "tests/gl/gl_test_support.h"

namespace qorl {
namespace {

using namespace gltest;

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = std::make_unique<OffscreenGL>(geometry_.width, geometry_.height);
    initSceneGL();
  }

  // One picture as the view makes it: clear, place the scene, draw.
  Picture render(const Sprite& sprite, int64_t nanim = 0, int64_t nframe = 0) {
    beginScenePicture(static_cast<int>(geometry_.zoom));
    draw(sprite, nanim, nframe);
    return readBack();
  }

  Picture readBack() { return Picture{gl_->width(), gl_->height(), gl_->readPixels()}; }

  // The texels of a texture, bottom row first.
  static std::vector<uint8_t> texels(GLuint name, int w, int h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }

  static std::pair<int, int> texsizeAt(const Sprite& s, size_t i) {
    const Tuple& t = s.attr("texsize").asList().at(i).asTuple();
    return {static_cast<int>(t.at(0).asInt()), static_cast<int>(t.at(1).asInt())};
  }
  static GLuint textureAt(const Sprite& s, size_t i) {
    return static_cast<GLuint>(s.attr("textures").asList().at(i).asInt());
  }

  // Screen box of a sprite-space rectangle [left, right) x [top, bottom) in
  // sprite pixels ("y" downwards), rounded to the pixels whose centres lie
  // inside.
  Box expectedBox(double left, double right, double top, double bottom) const {
    return Box{static_cast<int>(std::lround(geometry_.spriteX(left))),
               static_cast<int>(std::lround(geometry_.spriteY(bottom))),
               static_cast<int>(std::lround(geometry_.spriteX(right))),
               static_cast<int>(std::lround(geometry_.spriteY(top)))};
  }

  SceneGeometry geometry_;
  std::unique_ptr<OffscreenGL> gl_;
};

void expectBoxNear(const Box& actual, const Box& expected, int tolerance = 1) {
  EXPECT_NEAR(actual.x0, expected.x0, tolerance) << "left edge";
  EXPECT_NEAR(actual.x1, expected.x1, tolerance) << "right edge";
  EXPECT_NEAR(actual.y0, expected.y0, tolerance) << "bottom edge";
  EXPECT_NEAR(actual.y1, expected.y1, tolerance) << "top edge";
}

void expectColourNear(RGBA actual, RGBA expected, int tolerance = 2) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
}

TEST_F(DrawingTest, BestsizeIsTheNextPowerOfTwoUpToTheLargestTexture) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  ASSERT_GE(maxSize, 1024);
  const struct {
    int64_t dim;
    int64_t expected;
  } cases[] = {{-5, 1},
               {0, 1},
               {1, 1},
               {2, 2},
               {3, 4},
               {30, 32},
               {64, 64},
               {65, 128},
               {256, 256},
               {257, 512},
               {1000, 1024},
               {maxSize, maxSize},
               {maxSize + 1, maxSize},
               {int64_t{1} << 40, maxSize}};
  for (const auto& c : cases) EXPECT_EQ(_bestsize(c.dim), c.expected) << "dim " << c.dim;
}

// Each image sits centred in a transparent power-of-two texture, the spare
// column and row after it; texture row 0 is the image's first stored row.
TEST_F(DrawingTest, TexturesHoldTheImageCentredInTransparentBlack) {
  const struct {
    int w, h, tw, th, left, bottom;
  } cases[] = {{30, 50, 32, 64, 1, 7}, {3, 5, 4, 8, 0, 1}, {1, 1, 1, 1, 0, 0}, {64, 2, 64, 2, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // Indexed image whose palette index encodes the pixel's position.
    TestImage img{c.w, c.h, std::string()};
    for (int i = 0; i < c.w * c.h; ++i) img.pixels += char(1 + i % 255);
    Sprite s = makeSprite({img}, {}, {});
    initDrawing(s);
    ASSERT_EQ(texsizeAt(s, 0), std::make_pair(c.tw, c.th));
    const std::vector<uint8_t> t = texels(textureAt(s, 0), c.tw, c.th);
    for (int y = 0; y < c.th; ++y) {
      for (int x = 0; x < c.tw; ++x) {
        const uint8_t* p = &t[(static_cast<size_t>(y) * c.tw + x) * 4];
        const int ix = x - c.left, iy = y - c.bottom;
        if (ix >= 0 && ix < c.w && iy >= 0 && iy < c.h) {
          const int index = 1 + (iy * c.w + ix) % 255;
          ASSERT_EQ(p[0], index) << "texel " << x << "," << y;  // red = index in the test palette
          ASSERT_EQ(p[1], 255 - index);
          ASSERT_EQ(p[3], 255);
        } else {
          ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << "slack texel " << x << "," << y;
        }
      }
    }
    GLint magFilter = 0, minFilter = 0, wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_CLAMP);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

// The worked example: a 30 x 50 image in its 32 x 64 texture, "x" 10, "y" -5,
// "direction" 1: the quad runs from -0.24 to 1.04 across and -1.08 to 1.48
// upwards, so the image itself (column 1, row 7 of the texture) covers -0.20
// to 1.00 and -0.80 to 1.20. Its first stored row (red) is at the bottom and
// its first column (blue) on the left; "direction" 0 mirrors it about its
// centre (the horizontal slack is even).
TEST_F(DrawingTest, WorkedExamplePlacementAndMirroring) {
  TestImage img = solidRGBA(30, 50, kGreen);
  for (int x = 0; x < 30; ++x) setPixel(img, x, 0, kRed);
  for (int y = 1; y < 50; ++y) setPixel(img, 0, y, kBlue);

  for (int direction : {1, 0}) {
    SCOPED_TRACE("direction " + std::to_string(direction));
    SubframeSpec spec;
    spec.x = 10;
    spec.y = -5;
    spec.direction = direction;
    Sprite s = makeSprite({}, {img}, {subframe(spec)});
    initDrawing(s);
    const Picture pic = render(s);

    // Scene units to sprite pixels: the image spans x -5..25, y 20..-30.
    const Box image = expectedBox(-5, 25, -30, 20);
    expectBoxNear(boundingBox(pic, isLit), image);
    const Box red = boundingBox(pic, [](RGBA c) { return c.r > 127 && c.g < 128; });
    EXPECT_NEAR(red.y0, image.y0, 1);
    EXPECT_LE(red.y1 - red.y0, 4) << "one sprite pixel is about two screen pixels";
    const Box blue = boundingBox(pic, [](RGBA c) { return c.b > 127; });
    EXPECT_LE(blue.x1 - blue.x0, 4);
    if (direction == 1) {
      EXPECT_NEAR(blue.x0, image.x0, 1);
    } else {
      EXPECT_NEAR(blue.x1, image.x1, 1);
    }
  }
}

// GL_MODULATE: texel x colour / 255, then blended over the black clear colour.
TEST_F(DrawingTest, ColourTintsAndAlphaScalesOpacity) {
  const struct {
    int64_t red, green, blue, alpha;
    RGBA expected;
  } cases[] = {
      {255, 255, 255, 255, {200, 100, 50, 0}},
      {255, 0, 128, 255, {200, 0, 25, 0}},
      {255, 255, 255, 128, {100, 50, 25, 0}},
      {255, 255, 255, 0, {0, 0, 0, 0}},
  };
  const TestImage img = solidRGBA(16, 16, RGBA{200, 100, 50, 255});
  for (const auto& c : cases) {
    SubframeSpec spec;
    spec.red = c.red;
    spec.green = c.green;
    spec.blue = c.blue;
    spec.alpha = c.alpha;
    Sprite s = makeSprite({}, {img}, {subframe(spec)});
    initDrawing(s);
    const Picture pic = render(s);
    SCOPED_TRACE("colour " + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                 std::to_string(c.blue) + "," + std::to_string(c.alpha));
    expectColourNear(pic.at(200, 200), c.expected);
    if (c.alpha == 0) {
      EXPECT_TRUE(boundingBox(pic, [](RGBA p) { return p.r | p.g | p.b; }).empty());
    }
  }
}

// Three overlapping subframes: list order is drawing order, the last on top.
// A negative "imageNum" in between draws nothing.
TEST_F(DrawingTest, LaterSubframesAreDrawnOnTop) {
  const TestImage white = solidRGBA(20, 20, kWhite);
  SubframeSpec first, second, skipped, third;
  first.green = first.blue = 0;  // red
  second.x = 6;
  second.red = second.blue = 0;  // green
  skipped.imageNum = -1;
  third.x = 12;
  third.red = third.green = 0;  // blue
  Sprite s = makeSprite({}, {white}, {subframe(first), subframe(second), subframe(skipped), subframe(third)});
  initDrawing(s);
  const Picture pic = render(s);
  const auto at = [&](double x) {
    return pic.at(static_cast<int>(geometry_.spriteX(x)), static_cast<int>(geometry_.spriteY(0)));
  };
  expectColourNear(at(-8), kRed);   // only the first
  expectColourNear(at(0), kGreen);  // first and second
  expectColourNear(at(5), kBlue);   // all three
  expectColourNear(at(20), kBlue);  // only the third
}

// With two indexed and three RGBA images, "rgba" 1 with "imageNum" 0 and
// "rgba" 0 with "imageNum" 2 both draw texture 2, the first RGBA image, at
// its texture's size.
TEST_F(DrawingTest, RgbaFlagCountsFromTheFirstRgbaImage) {
  const TestImage indexed{4, 4, std::string(16, char(10))};
  const std::vector<TestImage> rgba = {solidRGBA(40, 20, kBlue), solidRGBA(8, 8, kRed),
                                       solidRGBA(8, 8, kGreen)};
  SubframeSpec viaFlag, viaIndex;
  viaFlag.rgba = 1;
  viaFlag.imageNum = 0;
  viaIndex.imageNum = 2;
  for (const SubframeSpec& spec : {viaFlag, viaIndex}) {
    Sprite s = makeSprite({indexed, indexed}, rgba, {subframe(spec)});
    initDrawing(s);
    EXPECT_EQ(texsizeAt(s, 2), std::make_pair(64, 32));
    const Picture pic = render(s);
    // 40 x 20 centred in 64 x 32: the image spans -20..20 and -10..10.
    expectBoxNear(boundingBox(pic, isLit), expectedBox(-20, 20, -10, 10));
    expectColourNear(pic.at(200, 200), kBlue);
  }
}

// Scale works about the subframe's centre; a negative scale mirrors.
TEST_F(DrawingTest, ScaleStretchesAboutTheCentreAndNegativeMirrors) {
  TestImage img = solidRGBA(16, 16, kGreen);
  for (int y = 0; y < 16; ++y) setPixel(img, 0, y, kBlue);  // first column marks the left
  const struct {
    double scaleX;
    double left, right;  // sprite pixels
    bool blueOnLeft;
  } cases[] = {{1.0, -8 + 10, 8 + 10, true}, {2.0, -16 + 10, 16 + 10, true}, {-1.0, -8 + 10, 8 + 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("scaleX " + std::to_string(c.scaleX));
    SubframeSpec spec;
    spec.x = 10;
    spec.scaleX = c.scaleX;
    Sprite s = makeSprite({}, {img}, {subframe(spec)});
    initDrawing(s);
    const Picture pic = render(s);
    const Box expected = expectedBox(c.left, c.right, -8, 8);
    expectBoxNear(boundingBox(pic, isLit), expected);
    const Box blue = boundingBox(pic, [](RGBA p) { return p.b > 127; });
    if (c.blueOnLeft) {
      EXPECT_NEAR(blue.x0, expected.x0, 1);
    } else {
      EXPECT_NEAR(blue.x1, expected.x1, 1);
    }
  }
}

TEST_F(DrawingTest, SpriteWithoutImages) {
  SubframeSpec hidden;
  hidden.imageNum = -3;
  Sprite s = makeSprite({}, {}, {subframe(hidden)});
  initDrawing(s);
  EXPECT_TRUE(s.attr("textures").asList().empty());
  EXPECT_TRUE(s.attr("texsize").asList().empty());
  const Picture pic = render(s);
  EXPECT_TRUE(boundingBox(pic, [](RGBA p) { return p.r | p.g | p.b | p.a; }).empty());

  Sprite withDefault = makeSprite({}, {}, {subframe(SubframeSpec{})});
  initDrawing(withDefault);
  EXPECT_THROW(draw(withDefault, 0, 0), std::out_of_range);
}

// An index outside the lists stops the frame at that subframe, before any GL
// call for it: the subframes before it are drawn, its texture is not bound
// and the matrix stack is left as it was.
TEST_F(DrawingTest, IndexErrorsStopBeforeAnyGLCallOfThatSubframe) {
  const TestImage img = solidRGBA(8, 8, kWhite);
  SubframeSpec good, badTexture, badRgba;
  badTexture.imageNum = 2;  // two textures: 0 and 1
  badRgba.rgba = 1;
  badRgba.imageNum = 1;  // one RGBA image after one indexed: texture 2
  const TestImage indexed{8, 8, std::string(64, char(3))};
  for (const SubframeSpec& bad : {badTexture, badRgba}) {
    Sprite s = makeSprite({indexed}, {img}, {subframe(good), subframe(bad)});
    initDrawing(s);
    beginScenePicture(10);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_THROW(draw(s, 0, 0), std::out_of_range);
    GLint bound = -1, depth = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(static_cast<GLuint>(bound), textureAt(s, 0)) << "the good subframe's texture stays bound";
    EXPECT_EQ(depth, 1);
    EXPECT_FALSE(boundingBox(readBack(), isLit).empty()) << "the subframe before the bad one was drawn";
  }

  Sprite s = makeSprite({}, {img}, {subframe(good)});
  initDrawing(s);
  const std::pair<int64_t, int64_t> badPositions[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& [anim, frame] : badPositions) {
    beginScenePicture(10);
    EXPECT_THROW(draw(s, anim, frame), std::out_of_range) << anim << "," << frame;
    EXPECT_TRUE(boundingBox(readBack(), isLit).empty());
  }
}

// Wider than GL_MAX_TEXTURE_SIZE: shrunk to fit (proportions kept), never
// uploaded at a negative offset.
TEST_F(DrawingTest, ImageLargerThanTheLargestTextureIsShrunkToFit) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const int w = maxSize + maxSize / 2, h = 4;  // shrinks by 2/3: maxSize x 2 (2.67 rounded down)
  TestImage img = solidRGBA(w, h, kRed);
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) setPixel(img, x, y, kGreen);
  Sprite s = makeSprite({}, {img}, {});
  initDrawing(s);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ASSERT_EQ(texsizeAt(s, 0), std::make_pair(static_cast<int>(maxSize), 4));
  const std::vector<uint8_t> t = texels(textureAt(s, 0), maxSize, 4);
  const auto texel = [&](int x, int y) { return &t[(static_cast<size_t>(y) * maxSize + x) * 4]; };
  // Two rows centred in four: rows 1 and 2 hold the picture.
  for (int y : {0, 3}) EXPECT_EQ(texel(10, y)[3], 0) << "row " << y;
  for (int y : {1, 2}) {
    EXPECT_EQ(texel(10, y)[0], 255) << "left half stays red";
    EXPECT_EQ(texel(maxSize - 10, y)[1], 255) << "right half stays green";
    EXPECT_EQ(texel(maxSize - 1, y)[3], 255) << "the picture reaches the last column";
  }
}

// Image entries with any numbers at all, indexed or RGBA: an image with no
// pixels (however long its other side) gives a transparent texture, one too
// large for a texture is shrunk, and sizes that cannot match their pixel
// string are refused. Nothing reads outside a pixel string.
TEST_F(DrawingTest, ImageEntriesWithExtremeSizesAreDrawnOrRefused) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const int64_t kHuge = 2147483647;  // the largest side a document may give
  const struct {
    const char* what;
    int64_t w, h;
    int64_t pixelBytes;  // per pixel: 1 indexed, 4 RGBA
    int tw, th;          // expected texture, or 0 when refused
  } cases[] = {
      {"huge width, no height, RGBA", kHuge, 0, 4, maxSize, 1},
      {"huge width, no height, indexed", kHuge, 0, 1, maxSize, 1},
      {"no width, huge height, RGBA", 0, kHuge, 4, 1, maxSize},
      {"no width, huge height, indexed", 0, kHuge, 1, 1, maxSize},
      {"no pixels at all", 0, 0, 4, 1, 1},
      {"wider than a texture, indexed", int64_t{maxSize} * 2, 2, 1, maxSize, 2},
      {"taller than a texture, RGBA", 2, int64_t{maxSize} * 2, 4, 2, maxSize},
      {"byte count past 64 bits", kHuge, kHuge, 4, 0, 0},
      {"side past 31 bits", int64_t{1} << 40, 1, 4, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only sizes that are possible at all get their exact pixel string.
    const bool possible = c.tw > 0;
    TestImage img{c.w, c.h,
                  std::string(possible ? static_cast<size_t>(c.w * c.h * c.pixelBytes) : 0, '\x01')};
    Sprite s = c.pixelBytes == 1 ? makeSprite({img}, {}, {subframe(SubframeSpec{})})
                                 : makeSprite({}, {img}, {subframe(SubframeSpec{})});
    if (!possible) {
      EXPECT_THROW(initDrawing(s), SpriteError);
      EXPECT_TRUE(s.attr("texsize").asList().empty());
      continue;
    }
    initDrawing(s);
    ASSERT_EQ(texsizeAt(s, 0), std::make_pair(c.tw, c.th));
    const std::vector<uint8_t> t = texels(textureAt(s, 0), c.tw, c.th);
    const bool empty = c.w == 0 || c.h == 0;
    size_t opaque = 0;
    for (size_t i = 3; i < t.size(); i += 4) opaque += t[i] != 0;
    // Shrunk by half: one full row (or column) of the image's colour.
    EXPECT_EQ(opaque, empty ? 0u : static_cast<size_t>(maxSize));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    render(s);
  }
}

// A broken image entry ends initDrawing at its texture index; the textures
// before it keep their images and `texsize` holds only their sizes.
TEST_F(DrawingTest, BadImageEntriesEndTheSetUpAtTheirIndex) {
  const TestImage good = solidRGBA(4, 4, kRed);
  const struct {
    const char* what;
    Value entry;
  } cases[] = {
      {"short pixel string", Value::tuple({Value(4), Value(4), Value::bytes(std::string(10, 'x'))})},
      {"negative size", Value::tuple({Value(-4), Value(4), Value::bytes("")})},
      {"not a triple", Value::tuple({Value(4), Value(4)})},
      {"pixels not bytes", Value::tuple({Value(1), Value(1), Value(7)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sprite s = makeSprite({}, {good, good}, {});
    s.attr("rgbaImages").asList()[1] = c.entry;
    EXPECT_THROW(initDrawing(s), SpriteError);
    EXPECT_EQ(s.attr("textures").asList().size(), 2u);
    ASSERT_EQ(s.attr("texsize").asList().size(), 1u);
    EXPECT_EQ(texels(textureAt(s, 0), 4, 4)[0], 255);
  }

  // More textures than images: an error at the first missing index.
  Sprite s = makeSprite({}, {good}, {});
  s.setAttr("ntextures", Value(1000000000));
  EXPECT_THROW(initDrawing(s), SpriteError);
  EXPECT_EQ(s.attr("texsize").asList().size(), 1u);
}

// Texture names made by initDrawing are deleted when the sprite sets up again
// or is released or destroyed; names merely read from a file never are.
TEST_F(DrawingTest, TexturesAreReleasedWithTheSprite) {
  GLuint foreign = 0;
  glGenTextures(1, &foreign);
  glBindTexture(GL_TEXTURE_2D, foreign);  // makes it a texture object
  const TestImage img = solidRGBA(4, 4, kRed);

  auto s = std::make_unique<Sprite>(makeSprite({}, {img, img}, {}));
  s->setAttr("textures", Value::list({Value(static_cast<int64_t>(foreign))}));
  initDrawing(*s);
  const GLuint first = textureAt(*s, 0);
  EXPECT_TRUE(glIsTexture(first));
  initDrawing(*s);
  // GL may hand the freed names out again, but only to this set-up.
  const bool reused = first == textureAt(*s, 0) || first == textureAt(*s, 1);
  EXPECT_TRUE(reused || !glIsTexture(first)) << "the first set-up's names are not leaked";
  const GLuint second = textureAt(*s, 1);
  releaseDrawing(*s);
  EXPECT_FALSE(glIsTexture(second));
  releaseDrawing(*s);  // twice is harmless

  initDrawing(*s);
  const GLuint third = textureAt(*s, 0);
  {
    Sprite copy = *s;  // copies share the document and its textures
  }
  EXPECT_TRUE(glIsTexture(third)) << "a copy going away leaves the shared textures";
  s.reset();
  EXPECT_FALSE(glIsTexture(third)) << "the last copy going away deletes them";
  EXPECT_TRUE(glIsTexture(foreign));
}

}  // namespace
}  // namespace qorl
