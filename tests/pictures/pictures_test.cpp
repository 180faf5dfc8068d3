// The picture library in-process: formats through the toolkit's handlers,
// animated GIFs read back with the toolkit's own GIF reader, sheets sliced
// and laid out, and frames rendered off screen (Mesa under Xvfb) giving back
// the pixels that went in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/gifdecod.h>
#include <wx/mstream.h>

#include <filesystem>
#include <system_error>

#include "pictures/animated_gif.h"
#include "pictures/frame_renderer.h"
#include "pictures/picture_document.h"
#include "pictures/picture_exports.h"
#include "pictures/picture_wx.h"
#include "render/offscreen_gl.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

// Last: X11 defines None, which the headers above use as a name.
#include <GL/glx.h>

namespace qorl::pictures {
namespace {

namespace fs = std::filesystem;

// Every pixel different, alpha running over 0..255, so that a flipped row
// order, a mirrored row or lost alpha all show.
Picture gradient(int w, int h, bool withAlpha = true) {
  Picture p{w, h, std::string()};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.rgba += std::string{char(x * 37 + y), char(y * 41 + 3), char((x * y) & 0xFF),
                            char(withAlpha ? (x * 29 + y * 53) & 0xFF : 255)};
  return p;
}

uint8_t at(const Picture& p, int x, int y, int c) {
  return static_cast<uint8_t>(p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4 + size_t(c)]);
}

class PicturesTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.path(name); }
  test::TempDir dir_;
};

TEST_F(PicturesTest, EachWrittenFormatReadsBack) {
  const Picture picture = gradient(7, 5);
  const struct {
    const char* name;
    bool keepsAlpha;
    int tolerance;  // JPEG is lossy
  } cases[] = {
      {"a.png", true, 0},
      {"a.TIFF", true, 0},
      {"a.bmp", false, 0},
      {"a.jpg", false, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    savePicture(path(c.name), picture);
    const Picture back = loadPicture(path(c.name));
    ASSERT_EQ(back.width, 7);
    ASSERT_EQ(back.height, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(at(back, x, y, ch), at(picture, x, y, ch), c.tolerance);
        EXPECT_EQ(at(back, x, y, 3), c.keepsAlpha ? at(picture, x, y, 3) : 255);
      }
  }
  // GIF: exact colours (fewer than 256), alpha below 128 transparent.
  savePicture(path("a.gif"), picture);
  const Picture gif = loadPicture(path("a.gif"));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool opaque = at(picture, x, y, 3) >= 128;
      EXPECT_EQ(at(gif, x, y, 3), opaque ? 255 : 0) << x << "," << y;
      for (int ch = 0; opaque && ch < 3; ++ch) EXPECT_EQ(at(gif, x, y, ch), at(picture, x, y, ch));
    }
}

// Formats only read here, written as fixtures by the toolkit itself.
TEST_F(PicturesTest, ReadsEveryHandlerFormat) {
  ensureImageHandlers();
  const Picture picture = gradient(6, 4, false);
  const wxImage image = toWxImage(picture, false);
  const struct {
    const char* name;
    wxBitmapType type;
    int tolerance;  // the toolkit writes icons with a reduced palette
  } cases[] = {{"x.pcx", wxBITMAP_TYPE_PCX, 0},
               {"x.pnm", wxBITMAP_TYPE_PNM, 0},
               {"x.tga", wxBITMAP_TYPE_TGA, 0},
               {"x.ico", wxBITMAP_TYPE_ICO, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(image.SaveFile(path(c.name), c.type));
    const Picture back = loadPicture(path(c.name));
    ASSERT_EQ(back.width, 6);
    ASSERT_EQ(back.height, 4);
    for (size_t i = 0; i < back.rgba.size(); ++i)
      ASSERT_NEAR(uint8_t(back.rgba[i]), uint8_t(picture.rgba[i]), c.tolerance) << "byte " << i;
  }
}

TEST_F(PicturesTest, BadFilesAndArgumentsFailClearly) {
  test::writeFile(path("empty.png"), "");
  const std::string png = encodePicture(gradient(8, 8), PictureFormat::Png);
  test::writeFile(path("cut.png"), png.substr(0, png.size() / 2));
  test::writeFile(path("text.png"), "not a picture");
  // A header claiming 60000 x 60000 pixels: refused before anything is
  // allocated for it.
  test::writeFile(path("huge.png"),
                  std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xea\x60\0\0\xea\x60\x08\x06\0\0\0", 29) +
                      std::string(4, '\0'));
  // An OS/2 BMP of 0 x 514 pixels: the toolkit's reader wrote rows into the
  // image it could not make for it.
  test::writeFile(path("flat.bmp"),
                  std::string("BM*\0\0\0\0\0\0\0\x1a\0\0\0\x0c\0\0\0\0\0\x02\x02\x01\0\x18\0"
                              "\x01\x02\x03\x04\x05\x06\0\0\x07",
                              35));

  try {
    loadPicture(path("missing.png"));
    FAIL();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
    EXPECT_NE(std::string(e.what()).find("missing.png"), std::string::npos);
  }
  for (const char* name : {"empty.png", "cut.png", "text.png", "huge.png", "flat.bmp"}) {
    try {
      loadPicture(path(name));
      ADD_FAILURE() << name << " loaded";
    } catch (const PictureError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
      if (std::string(name) == "huge.png") {
        EXPECT_NE(std::string(e.what()).find("claims to be 60000x60000"), std::string::npos) << e.what();
      }
      if (std::string(name) == "flat.bmp") {
        EXPECT_NE(std::string(e.what()).find("0x514 pixels: a damaged file"), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_THROW(savePicture(path("a.xyz"), gradient(2, 2)), PictureError);
  EXPECT_THROW(savePicture(path("a.png"), Picture{2, 2, std::string(15, '\0')}), PictureError);
  EXPECT_THROW(savePicture(path("a.png"), Picture{0, 2, std::string()}), PictureError);
  try {
    savePicture(path("no/such/folder/a.png"), gradient(2, 2));
    FAIL();
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write"), std::string::npos) << e.what();
  }
  // Nothing half-written was left behind: only the fixtures are there.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir_.str())) files += entry.is_regular_file();
  EXPECT_EQ(files, 5u);
}

TEST_F(PicturesTest, OnlyRegularFilesAreReadAndOthersFailAtOnce) {
  // A pipe with no writer would block the reader; /dev/zero never ends.
  ASSERT_EQ(::mkfifo(path("pipe.png").c_str(), 0600), 0);
  fs::create_directory(path("folder.png"));
  fs::create_symlink("/dev/zero", path("zero.png"));
  const struct {
    std::string path;
    int code;
    const char* why;
  } cases[] = {
      {path("pipe.png"), EINVAL, "not a regular file (a named pipe)"},
      {"/dev/zero", EINVAL, "not a regular file (a character device)"},
      {path("zero.png"), EINVAL, "not a regular file (a character device)"},
      {path("folder.png"), EISDIR, "not a regular file (a directory)"},
  };
  for (const auto& c : cases) {
    try {
      loadPicture(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.code) << c.path;
      EXPECT_EQ(std::string(e.what()), c.path + ": cannot open: " + c.why);
    }
    EXPECT_THROW(importPictures({c.path}), std::system_error) << c.path;
    EXPECT_THROW(importSheet(c.path, 1, 1), std::system_error) << c.path;
  }
}

TEST(SheetSlicing, CellsInReadingOrderWithoutEmptyOnes) {
  // 3 x 2 cells of 2 x 2 pixels; cell k (reading order) holds red k + 1,
  // except cell 4 (bottom row, middle), fully transparent.
  Picture sheet{6, 4, std::string(6 * 4 * 4, '\0')};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const int row = (3 - y) / 2, column = x / 2, cell = row * 3 + column;
      if (cell == 4) continue;
      char* p = &sheet.rgba[(size_t(y) * 6 + size_t(x)) * 4];
      p[0] = char(cell + 1);
      p[1] = char(y);  // the stored row inside the cell shows
      p[3] = char(255);
    }
  const std::vector<Picture> cells = sliceSheet(sheet, 3, 2);
  ASSERT_EQ(cells.size(), 5u);
  const int reds[] = {1, 2, 3, 4, 6};
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].width, 2);
    EXPECT_EQ(at(cells[i], 0, 0, 0), reds[i]);
    EXPECT_EQ(at(cells[i], 1, 1, 1) - at(cells[i], 1, 0, 1), 1) << "rows keep their order";
  }
  EXPECT_THROW(sliceSheet(sheet, 4, 2), PictureError);
  EXPECT_THROW(sliceSheet(sheet, 0, 2), PictureError);

  const Sprite sprite = spriteFromPictures(cells);
  EXPECT_NO_THROW(sprite.validate());
  const List& frames = sprite.animations()[0].asList();
  ASSERT_EQ(frames.size(), 5u);
  const Value& sub = recordField(frames[4], "subframes").asList()[0];
  EXPECT_EQ(recordField(sub, "imageNum").asInt(), 4);
  EXPECT_EQ(recordField(sub, "rgba").asInt(), 1);
  EXPECT_EQ(recordField(sub, "direction").asInt(), 1) << "drawn unmirrored";
}

TEST(SheetLayout, ColumnsAndRows) {
  const struct {
    size_t frames;
    int cellW, cellH, columns;
    int wantColumns, wantRows;
  } cases[] = {
      {100, 64, 64, 0, 10, 10}, {3, 10, 10, 0, 2, 2}, {1, 8, 8, 0, 1, 1},
      {7, 10, 10, 3, 3, 3},     {2, 10, 10, 9, 2, 1}, {8, 10, 40, 0, 6, 2},
  };
  for (const auto& c : cases) {
    const SheetLayout layout = layoutSheet(c.frames, c.cellW, c.cellH, c.columns);
    EXPECT_EQ(layout.columns, c.wantColumns) << c.frames << " frames, " << c.columns << " columns";
    EXPECT_EQ(layout.rows, c.wantRows) << c.frames << " frames, " << c.columns << " columns";
  }
  EXPECT_THROW(layoutSheet(0, 8, 8, 0), PictureError);
  EXPECT_THROW(layoutSheet(100000, 1000, 1000, 0), PictureError);
}

class RenderedFrames : public PicturesTest {};

// Pictures in, frames out: the fitted, actual-size frames hold each
// picture's exact pixels (alpha included) centred, and nothing else.
TEST_F(RenderedFrames, PicturesComeBackExactly) {
  const std::vector<Picture> pictures = {gradient(16, 12), gradient(9, 5), gradient(3, 2)};
  const Sprite sprite = spriteFromPictures(pictures);
  const FrameGeometry geometry = fitFrames(sprite);
  EXPECT_EQ(geometry.width, 18);
  EXPECT_EQ(geometry.height, 18);
  const std::vector<Picture> frames = renderFrames(sprite, geometry);
  ASSERT_EQ(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const Picture& in = pictures[i];
    const Picture& out = frames[i];
    // The texture is a power of two with the picture at its centre, spare
    // column and row after it; the texture is centred on the frame.
    auto pow2 = [](int n) {
      int p = 1;
      while (p < n) p *= 2;
      return p;
    };
    const int left = geometry.width / 2 - pow2(in.width) / 2 + (pow2(in.width) - in.width) / 2;
    const int bottom = geometry.height / 2 - pow2(in.height) / 2 + (pow2(in.height) - in.height) / 2;
    int visibleOutside = 0;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const bool inside = x >= left && x < left + in.width && y >= bottom && y < bottom + in.height;
        if (!inside) {
          visibleOutside += at(out, x, y, 3) != 0;
          continue;
        }
        for (int c = 0; c < 4; ++c) {
          if (c < 3 && at(in, x - left, y - bottom, 3) == 0) continue;  // no colour without alpha
          ASSERT_EQ(at(out, x, y, c), at(in, x - left, y - bottom, c)) << x << "," << y << " channel " << c;
        }
      }
    EXPECT_EQ(visibleOutside, 0);
  }
}

TEST_F(RenderedFrames, CallersContextIsCurrentAgainAndDocumentUntouched) {
  OffscreenGL callers(4, 4);  // stands for the editor's view
  const GLXContext before = glXGetCurrentContext();
  Sprite sprite = spriteFromPictures({gradient(4, 4)});
  sprite.setAttr("textures", Value::list({Value(int64_t{77})}));
  {
    FrameRenderer renderer(sprite, FrameGeometry{8, 8, 10, std::nullopt});
    renderer.render(0, 0);
    EXPECT_THROW(renderer.render(0, 1), PictureError);
    EXPECT_THROW(renderer.render(1, 0), PictureError);
  }
  EXPECT_EQ(glXGetCurrentContext(), before);
  EXPECT_EQ(sprite.attr("textures").asList()[0].asInt(), 77) << "the document keeps its own textures";
}

TEST_F(RenderedFrames, SheetAndAtlasAllOrNothing) {
  const Sprite sprite = spriteFromPictures({gradient(4, 4), gradient(4, 4)});
  const FrameGeometry geometry = fitFrames(sprite);
  EXPECT_THROW(exportSheet(sprite, path("s.png"), path("missing/s.json"), geometry, SheetOptions{}),
               std::system_error);
  EXPECT_FALSE(fs::exists(path("s.png"))) << "the sheet waits for its atlas";
  EXPECT_THROW(exportSheet(sprite, path("s.png"), path("s.png"), geometry, SheetOptions{}), PictureError);
  SheetOptions grid;
  grid.packing = SheetPacking::Grid;
  grid.columns = 1;
  const SheetSummary sheet = exportSheet(sprite, path("s.png"), path("s.json"), geometry, grid);
  EXPECT_EQ(sheet.grid.rows, 2);
  EXPECT_EQ(loadPicture(path("s.png")).height, 2 * geometry.height);
  EXPECT_THROW(exportFrames(sprite, path("missing"), "x", geometry), std::system_error);
  EXPECT_EQ(exportFrames(sprite, dir_.str(), "walk", geometry).back(), path("walk_a1_f2.png"));
}

}  // namespace
}  // namespace qorl::pictures
