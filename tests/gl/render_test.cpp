// `qorl-sprite render` end to end: the built tool runs on documents written
// here, and the PNG files it writes are read back and checked against the
// scene geometry (under Xvfb, as the whole test run is).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "format/sprite_file.h"
#include "tests/gl/gl_test_support.h"
#include "tests/support/temp_dir.h"

#ifndef QORL_SPRITE_EXE
#error "QORL_SPRITE_EXE must name the qorl-sprite executable"
#endif
#ifndef QORL_EXAMPLES_DIR
#error "QORL_EXAMPLES_DIR must name the examples folder"
#endif

namespace qorl {
namespace {

using namespace gltest;
namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string output;  // standard output and error together
};

// `environment` (assignments for env(1)) and `arguments` are shell text.
RunResult runCommand(const std::string& environment, const std::string& name, const std::string& arguments) {
  RunResult result;
  const std::string command =
      "env " + environment + " '" + QORL_SPRITE_EXE + "' " + name + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

RunResult runTool(const std::string& arguments) { return runCommand("", "render", arguments); }

// A PNG as a Picture (bottom row first, like the drawing tests read GL).
Picture readPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture pic;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path << ": " << image.message;
    return pic;
  }
  image.format = PNG_FORMAT_RGBA;
  pic.width = static_cast<int>(image.width);
  pic.height = static_cast<int>(image.height);
  pic.data.resize(PNG_IMAGE_SIZE(image));
  const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
  if (!png_image_finish_read(&image, nullptr, pic.data.data(), stride, nullptr)) {
    ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
  }
  return pic;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Animation 1: frame 1 a red 20 x 20 square at x 30, frame 2 a green one
    // at x -30 with alpha 128. Animation 2: one frame, the square at y 40.
    TestImage square = solidRGBA(20, 20, RGBA{255, 255, 255, 255});
    SubframeSpec red, green, low;
    red.x = 30;
    red.green = red.blue = 0;
    green.x = -30;
    green.red = green.blue = 0;
    green.alpha = 128;
    low.y = 40;
    Sprite s = makeSprite({}, {square}, {subframe(red)});
    Value frame2 = Sprite::_getEmptyFrame();
    recordField(frame2, "subframes") = Value::list({subframe(green)});
    s.animations()[0].asList().push_back(frame2);
    Value frame3 = Sprite::_getEmptyFrame();
    recordField(frame3, "subframes") = Value::list({subframe(low)});
    s.animations().push_back(Value::list({frame3}));
    document_ = (dir_ / "sample.sprite").string();
    writeSpriteFile(s, document_);
  }

  // The square's screen box for a view of the given shape and zoom.
  static Box squareBox(const SceneGeometry& g, double x, double y) {
    return Box{
        static_cast<int>(std::lround(g.spriteX(x - 10))), static_cast<int>(std::lround(g.spriteY(y + 10))),
        static_cast<int>(std::lround(g.spriteX(x + 10))), static_cast<int>(std::lround(g.spriteY(y - 10)))};
  }
  static void expectBoxNear(const Box& actual, const Box& expected) {
    EXPECT_NEAR(actual.x0, expected.x0, 1);
    EXPECT_NEAR(actual.x1, expected.x1, 1);
    EXPECT_NEAR(actual.y0, expected.y0, 1);
    EXPECT_NEAR(actual.y1, expected.y1, 1);
  }

  test::TempDir tmp_;
  const fs::path dir_ = tmp_.str();
  std::string document_;
};

TEST_F(RenderTest, DefaultFrameAtDefaultSizeAndZoom) {
  const fs::path out = dir_ / "first.png";
  const RunResult r = runTool("'" + document_ + "' -o '" + out.string() + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  const Picture pic = readPng(out);
  ASSERT_EQ(pic.width, 400);
  ASSERT_EQ(pic.height, 400);
  expectBoxNear(boundingBox(pic, isLit), squareBox(SceneGeometry{400, 400, 10}, 30, 0));
  const RGBA centre = pic.at(static_cast<int>(SceneGeometry{}.spriteX(30)), 200);
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.g, 0);
  EXPECT_EQ(centre.a, 255);
  const RGBA corner = pic.at(5, 5);
  EXPECT_EQ(corner.r | corner.g | corner.b | corner.a, 0) << "black, transparent clear colour";
}

// --anim/--frame count from 1; --size stretches as the view does; --zoom
// moves the plane; a subframe of alpha 128 keeps its colour and gets alpha
// 128 (straight alpha, not the view's buffer, where blending squares it).
TEST_F(RenderTest, FrameSizeAndZoomOptions) {
  const fs::path out = dir_ / "second.png";
  RunResult r =
      runTool("'" + document_ + "' -o '" + out.string() + "' --anim 1 --frame 2 --size 300x150 --zoom 20");
  ASSERT_EQ(r.status, 0) << r.output;
  Picture pic = readPng(out);
  ASSERT_EQ(pic.width, 300);
  ASSERT_EQ(pic.height, 150);
  const SceneGeometry g{300, 150, 20};
  expectBoxNear(boundingBox(pic, [](RGBA c) { return c.g > 63; }), squareBox(g, -30, 0));
  const RGBA centre = pic.at(static_cast<int>(g.spriteX(-30)), 75);
  EXPECT_EQ(centre.g, 255);
  EXPECT_EQ(centre.a, 128);

  r = runTool("'" + document_ + "' -o '" + out.string() + "' --anim 2");
  ASSERT_EQ(r.status, 0) << r.output;
  pic = readPng(out);
  expectBoxNear(boundingBox(pic, isLit), squareBox(SceneGeometry{400, 400, 10}, 0, 40));
}

TEST_F(RenderTest, AllWritesEveryFrameOfEveryAnimation) {
  const fs::path all = dir_ / "frames";
  const RunResult r = runTool("'" + document_ + "' --all '" + all.string() + "' --size 64x64");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* name : {"anim1_frame1.png", "anim1_frame2.png", "anim2_frame1.png"}) {
    ASSERT_TRUE(fs::exists(all / name)) << name << "\n" << r.output;
    const Picture pic = readPng(all / name);
    EXPECT_EQ(pic.width, 64);
    EXPECT_FALSE(boundingBox(pic, [](RGBA c) { return c.a > 0; }).empty()) << name;
  }
  EXPECT_FALSE(fs::exists(all / "anim2_frame2.png"));
  EXPECT_NE(r.output.find("3 frames written"), std::string::npos) << r.output;
}

// Images of 2147483647 x 0 pixels (and the other way round) once made the
// texture set-up read far past their empty pixel strings: now they draw
// nothing, and the frame around them draws as usual.
TEST_F(RenderTest, ImagesWithoutPixelsDrawNothing) {
  const TestImage square = solidRGBA(20, 20, RGBA{255, 255, 255, 255});
  for (const bool indexed : {false, true}) {
    for (const auto& [w, h] : {std::pair<int64_t, int64_t>{2147483647, 0}, {0, 2147483647}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (indexed ? " indexed" : " RGBA"));
      const TestImage empty{w, h, ""};
      SubframeSpec hostile, visible;
      hostile.imageNum = 0;
      visible.imageNum = 1;
      visible.x = 30;
      const Sprite s = indexed ? makeSprite({empty}, {square}, {subframe(hostile), subframe(visible)})
                               : makeSprite({}, {empty, square}, {subframe(hostile), subframe(visible)});
      const std::string doc = (dir_ / "empty-image.sprite").string();
      writeSpriteFile(s, doc);
      const fs::path out = dir_ / "empty-image.png";
      const RunResult r = runTool("'" + doc + "' -o '" + out.string() + "'");
      ASSERT_EQ(r.status, 0) << r.output;
      expectBoxNear(boundingBox(readPng(out), [](RGBA c) { return c.a > 0; }),
                    squareBox(SceneGeometry{400, 400, 10}, 30, 0));
    }
  }
}

TEST_F(RenderTest, BadInputGivesAMessageAndAFailingStatus) {
  const std::string out = "-o '" + (dir_ / "x.png").string() + "'";
  std::ofstream(dir_ / "broken.sprite", std::ios::binary) << "\x80\x02N.";  // a pickled None
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"'" + document_ + "' " + out + " --anim 3", 1, "there is no animation 3"},
      {"'" + document_ + "' " + out + " --frame 3", 1, "animation 1 has no frame 3"},
      {"'" + (dir_ / "missing.sprite").string() + "' " + out, 1, "cannot read"},
      {"'" + (dir_ / "broken.sprite").string() + "' " + out, 1, "cannot read"},
      {"'" + document_ + "' " + out + " --anim 0", 2, "--anim needs a whole number"},
      {"'" + document_ + "' " + out + " --size 0x10", 2, "--size needs"},
      {"'" + document_ + "' " + out + " --zoom ten", 2, "--zoom needs"},
      {"'" + document_ + "'", 2, "give either -o OUT.png or --all DIR"},
      {"'" + document_ + "' --all '" + dir_.string() + "' --frame 2", 2, "leave out --anim and --frame"},
      {"'" + document_ + "' -o '" + (dir_ / "no" / "such" / "dir.png").string() + "'", 1, "cannot write"},
  };
  for (const auto& c : cases) {
    const RunResult r = runTool(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

// `thumbnail` cuts the first frame to what it shows and fits it into the
// size, both with the display (GLX) and without any (surfaceless EGL). What
// it shows includes the faint edge that linear filtering spreads half a
// texel past each image's border.
TEST_F(RenderTest, ThumbnailFitsWhatTheFirstFrameShows) {
  // A 40 x 10 blue strip at (-50, 20), scaled twice as high: 40 x 20 shown.
  SubframeSpec strip;
  strip.x = -50;
  strip.y = 20;
  strip.scaleY = 2.0;
  const std::string wide = (dir_ / "wide.sprite").string();
  writeSpriteFile(makeSprite({}, {solidRGBA(40, 10, RGBA{0, 0, 255, 255})}, {subframe(strip)}), wide);
  // A half-transparent green square keeps its colour and its alpha, as a
  // file manager lays the picture over its own background.
  SubframeSpec faint;
  faint.red = faint.blue = 0;
  faint.alpha = 128;
  const std::string halfAlpha = (dir_ / "faint.sprite").string();
  writeSpriteFile(makeSprite({}, {solidRGBA(20, 20, RGBA{255, 255, 255, 255})}, {subframe(faint)}),
                  halfAlpha);
  const struct {
    std::string document;
    int size, width, height;  // of the part at full alpha: half a texel in from each border
    RGBA centre;
  } cases[] = {
      {document_, 64, 58, 58, RGBA{255, 0, 0, 255}},
      {wide, 100, 95, 44, RGBA{0, 0, 255, 255}},
      {halfAlpha, 64, 58, 58, RGBA{0, 255, 0, 128}},
  };
  for (const char* environment : {"", "-u DISPLAY"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(environment) + " " + c.document + " " + std::to_string(c.size));
      const fs::path out = dir_ / "thumb.png";
      fs::remove(out);
      const RunResult r = runCommand(environment, "thumbnail",
                                     "'" + c.document + "' '" + out.string() + "' " + std::to_string(c.size));
      ASSERT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(r.output, "");
      const Picture pic = readPng(out);
      EXPECT_EQ(std::max(pic.width, pic.height), c.size);
      const RGBA centre = pic.at(pic.width / 2, pic.height / 2);
      EXPECT_NEAR(centre.r, c.centre.r, 1);
      EXPECT_NEAR(centre.g, c.centre.g, 1);
      EXPECT_NEAR(centre.b, c.centre.b, 1);
      EXPECT_NEAR(centre.a, c.centre.a, 1);
      // Cut to what is shown: something reaches every edge, and the image
      // itself fills all but the filtered rim.
      const Box shown = boundingBox(pic, [](RGBA p) { return p.a > 0; });
      EXPECT_EQ(shown.x0, 0);
      EXPECT_EQ(shown.y0, 0);
      EXPECT_EQ(shown.x1, pic.width);
      EXPECT_EQ(shown.y1, pic.height);
      const Box opaque = boundingBox(pic, [&](RGBA p) { return p.a + 1 >= c.centre.a; });
      EXPECT_NEAR(opaque.x1 - opaque.x0, c.width, 2);
      EXPECT_NEAR(opaque.y1 - opaque.y0, c.height, 2);
    }
  }
}

// The example document's first frame is an octagon: its thumbnail fills the
// square but leaves the corners clear.
TEST_F(RenderTest, ThumbnailOfTheExampleDocument) {
  const fs::path out = dir_ / "sample.png";
  const RunResult r = runCommand(
      "", "thumbnail", std::string("'") + QORL_EXAMPLES_DIR + "/sample.sprite' '" + out.string() + "' 128");
  ASSERT_EQ(r.status, 0) << r.output;
  const Picture pic = readPng(out);
  ASSERT_EQ(pic.width, 128);
  ASSERT_EQ(pic.height, 128);
  for (auto [x, y] : {std::pair{64, 64}, {8, 64}, {119, 64}, {64, 8}, {64, 119}})
    EXPECT_EQ(pic.at(x, y).a, 255) << x << "," << y;
  for (auto [x, y] : {std::pair{3, 3}, {124, 3}, {3, 124}, {124, 124}})
    EXPECT_EQ(pic.at(x, y).a, 0) << x << "," << y;
}

TEST_F(RenderTest, ThumbnailFailuresAreCleanAndWriteNothing) {
  const std::string out = (dir_ / "thumb.png").string();
  SubframeSpec hidden;
  hidden.imageNum = -1;
  const std::string empty = (dir_ / "empty.sprite").string();
  writeSpriteFile(makeSprite({}, {solidRGBA(2, 2, RGBA{1, 2, 3, 255})}, {subframe(hidden)}), empty);
  Sprite none = makeSprite({}, {}, {});
  none.animations().clear();
  const std::string noAnimations = (dir_ / "none.sprite").string();
  writeSpriteFile(none, noAnimations);
  const struct {
    std::string environment, arguments;
    int status;
    std::string message;
  } cases[] = {
      {"", "'" + empty + "' '" + out + "' 64", 1, "shows nothing"},
      {"", "'" + noAnimations + "' '" + out + "' 64", 1, "no frame to show"},
      {"", "'" + (dir_ / "missing.sprite").string() + "' '" + out + "' 64", 1, "missing.sprite"},
      {"", "'" + document_ + "' '" + (dir_ / "no" / "dir.png").string() + "' 64", 1, "cannot write"},
      // No display and no EGL vendor: no renderer at all.
      {"-u DISPLAY __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json", "'" + document_ + "' '" + out + "' 64",
       1, "no surfaceless EGL renderer"},
      {"", "'" + document_ + "' '" + out + "' 0", 2, "SIZE must be a whole number"},
      {"", "'" + document_ + "' '" + out + "' 64px", 2, "SIZE must be a whole number"},
      {"", "'" + document_ + "' '" + out + "' 99999", 2, "SIZE must be a whole number"},
      {"", "'" + document_ + "' '" + out + "'", 2, "usage: qorl-sprite thumbnail FILE OUT.png SIZE"},
  };
  for (const auto& c : cases) {
    const RunResult r = runCommand(c.environment, "thumbnail", c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
  }
}

}  // namespace
}  // namespace qorl
