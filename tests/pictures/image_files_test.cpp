// The picture side of the image commands: export, replace and add, with
// palette images kept as palette images.
#include "pictures/image_files.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "render/decode.h"
#include "tests/support/document_builder.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace qorl::pictures {
namespace {

using test::DocumentBuilder;
using test::RGBA;
using test::solidRgba;
using test::TempDir;

// Palette entry i is (i, 255 - i, 7); entry 200 doubles entry 100's colour
// so that ties show.
std::string palette() {
  // Each entry takes four bytes, so entry i starts at byte 4 * i and the replace copies entry
  // 100's whole entry over entry 200.
  std::string pal = test::testPalette();
  pal.replace(4 * 200, 4, pal.substr(4 * 100, 4));
  return pal;
}

Sprite document() {
  return DocumentBuilder()
      .palette(palette())
      .paletteImage(3, 2, std::string("\x00\x01\x02\x03\x64\xff", 6))
      .rgbaImage(2, 1, solidRgba(2, 1, {9, 8, 7, 128}))
      .animations({1})
      .build();
}

Picture picture(int w, int h, std::string rgba) { return Picture{w, h, std::move(rgba)}; }

std::string px(RGBA c) { return solidRgba(1, 1, c); }

TEST(ImageFiles, PaletteIndicesTakeTheNearestOpaqueEntry) {
  const std::string pal = palette();
  const Picture in = picture(6, 1,
                             px({5, 250, 7, 255}) +        // exactly entry 5
                                 px({6, 249, 9, 200}) +    // nearest entry 6
                                 px({0, 255, 7, 255}) +    // entry 0's colour: entry 1 is nearest drawn one
                                 px({100, 155, 7, 255}) +  // entries 100 and 200 tie: the lower
                                 px({5, 250, 7, 127}) +    // transparent enough: index 0
                                 px({255, 0, 7, 128}));
  // Alpha 127 gives index 0 but alpha 128 keeps its colour (entry 255), so the cut lies between
  // them; a drawn pixel never takes index 0, even when its colour is entry 0's.
  EXPECT_EQ(paletteIndices(in, pal), std::string("\x05\x06\x01\x64\x00\xff", 6));
  // The cut palette holds 250 entries, too few for the index 255 this picture needs.
  EXPECT_THROW(paletteIndices(in, pal.substr(0, 1000)), PictureError);
}

TEST(ImageFiles, ExportsComeBackAsDrawn) {
  TempDir dir;
  const Sprite sprite = document();
  exportImage(sprite, {0, 0}, dir.path("palette.png"));
  const std::string file = test::readFile(dir.path("palette.png"));
  ASSERT_GT(file.size(), 26u);
  // Byte 25 of a PNG is the IHDR colour type (8 signature bytes, then length, type, width, height
  // and bit depth), and 3 means indexed.
  EXPECT_EQ(file[25], 3) << "an indexed PNG";
  const Picture back = loadPicture(dir.path("palette.png"));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  // Reading the file back yields the indices expanded through the palette, the same pixels
  // imagePicture draws.
  EXPECT_EQ(back.rgba, rgbaDecode(std::string("\x00\x01\x02\x03\x64\xff", 6), palette()));
  EXPECT_EQ(imagePicture(sprite, {0, 0}).rgba, back.rgba);

  exportImage(sprite, {1, 0}, dir.path("rgba.png"));
  EXPECT_EQ(loadPicture(dir.path("rgba.png")).rgba, solidRgba(2, 1, {9, 8, 7, 128}));
  // A PNG whatever the name says.
  exportImage(sprite, {1, 0}, dir.path("rgba.bmp"));
  // Bytes 1 to 3 of the PNG signature spell "PNG".
  EXPECT_EQ(test::readFile(dir.path("rgba.bmp")).substr(1, 3), "PNG");
  // The document holds one RGBA image, so {1, 1} names none.
  EXPECT_THROW(exportImage(sprite, {1, 1}, dir.path("none.png")), SpriteError);
}

TEST(ImageFiles, ReplaceKeepsTheKindAndAddIsAllOrNothing) {
  TempDir dir;
  savePicture(dir.path("two.png"), picture(2, 1, px({0, 0, 0, 0}) + px({9, 246, 7, 255})));
  Sprite sprite = document();
  // The palette image stays indexed: the transparent pixel takes 0 and (9, 246, 7) is exactly
  // entry 9; items hold width, height and index bytes.
  replaceImageFromFile(sprite, {0, 0}, dir.path("two.png"));
  const List& image = sprite.images()[0].items();
  EXPECT_EQ(image[0], Value(2));
  EXPECT_EQ(image[1], Value(1));
  EXPECT_EQ(image[2].asBytes(), std::string("\x00\x09", 2));
  replaceImageFromFile(sprite, {1, 0}, dir.path("two.png"));
  EXPECT_EQ(imagePicture(sprite, {1, 0}).rgba, px({0, 0, 0, 0}) + px({9, 246, 7, 255}));
  EXPECT_NO_THROW(sprite.validate());

  // Each failing call below fails on its second file, yet the first, good file leaves no image
  // behind.
  const Sprite before = sprite;
  test::writeFile(dir.path("broken.png"), "not a picture");
  EXPECT_THROW(addImagesFromFiles(sprite, {dir.path("two.png"), dir.path("broken.png")}), PictureError);
  EXPECT_THROW(addImagesFromFiles(sprite, {dir.path("two.png"), dir.path("missing.png")}), std::system_error);
  EXPECT_THROW(replaceImageFromFile(sprite, {0, 0}, dir.path("broken.png")), PictureError);
  EXPECT_EQ(sprite.ntextures(), 2);
  EXPECT_EQ(sprite.images()[0], before.images()[0]);

  savePicture(dir.path("one.png"), picture(1, 1, px({1, 2, 3, 255})));
  const auto added = addImagesFromFiles(sprite, {dir.path("two.png"), dir.path("one.png")});
  // New images go after the existing RGBA image, so two textures become four.
  EXPECT_EQ(added, (std::vector<ImageRef>{{1, 1}, {1, 2}}));
  EXPECT_EQ(imagePicture(sprite, {1, 2}).rgba, px({1, 2, 3, 255}));
  EXPECT_EQ(sprite.ntextures(), 4);
}

}  // namespace
}  // namespace qorl::pictures
