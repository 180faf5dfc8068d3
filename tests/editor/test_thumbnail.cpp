// The image list's pictures, from document pixels: orientation, colours,
// alpha over the checkerboard, and images that do not hold their pixels.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "editor/thumbnail.h"
#include "tests/support/document_builder.h"
#include "tests/support/fails_with.h"

namespace qorl {
namespace {

using test::DocumentBuilder;
using test::testPalette;

struct RGB {
  int r, g, b;
  bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& out, const RGB& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

RGB at(const Thumbnail& t, int x, int y) {
  const uint8_t* p = &t.rgb.at(static_cast<size_t>((y * t.width + x) * 3));
  return {p[0], p[1], p[2]};
}

// testPalette(): index i is (i, 255 - i, 7).
RGB paletteColour(int i) { return {i, 255 - i, 7}; }

TEST(Thumbnail, PaletteImagesAreUprightMirroredAndOpaque) {
  // Stored bottom row first: bottom row 0 1 2, top row 3 4 5.
  const Thumbnail t = paletteThumbnail(3, 2, std::string("\x00\x01\x02\x03\x04\x05", 6), testPalette());
  ASSERT_EQ(t.width, 3);
  ASSERT_EQ(t.height, 2);
  ASSERT_EQ(t.rgb.size(), 18u);
  // Top row first, each row mirrored left to right; index 0 keeps its
  // colour (no transparency).
  const int expected[2][3] = {{5, 4, 3}, {2, 1, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(t, x, y), paletteColour(expected[y][x])) << x << "," << y;
}

TEST(Thumbnail, PaletteIgnoresTheFourthByteOfEachEntry) {
  std::string pal = testPalette();
  pal[4 * 9 + 3] = '\xff';
  const Thumbnail t = paletteThumbnail(1, 1, "\x09", pal);
  EXPECT_EQ(at(t, 0, 0), paletteColour(9));
}

TEST(Thumbnail, RgbaImagesAreUprightNotMirroredAndBlendedOverACheckerboard) {
  // 2 x 2, bottom row first: opaque red, opaque green / opaque blue, half white.
  std::string px;
  px += std::string("\xff\x00\x00\xff", 4) + std::string("\x00\xff\x00\xff", 4);
  px += std::string("\x00\x00\xff\xff", 4) + std::string("\xff\xff\xff\x80", 4);
  const Thumbnail t = rgbaThumbnail(2, 2, px);
  ASSERT_EQ(t.width, 2);
  EXPECT_EQ(at(t, 0, 0), (RGB{0, 0, 255}));
  EXPECT_EQ(at(t, 0, 1), (RGB{255, 0, 0}));
  EXPECT_EQ(at(t, 1, 1), (RGB{0, 255, 0}));
  // (1, 0) lies on a light square: white at alpha 128 over it.
  const int blended = (255 * 128 + kCheckerLight * 127 + 127) / 255;
  EXPECT_EQ(at(t, 1, 0), (RGB{blended, blended, blended}));
}

TEST(Thumbnail, TransparentPixelsShowTheCheckerboard) {
  const int side = 2 * kCheckerSquare;
  const Thumbnail t = rgbaThumbnail(side, side, std::string(side * side * 4, '\0'));
  const RGB light{kCheckerLight, kCheckerLight, kCheckerLight},
      dark{kCheckerDark, kCheckerDark, kCheckerDark};
  EXPECT_EQ(at(t, 0, 0), light);
  EXPECT_EQ(at(t, kCheckerSquare - 1, kCheckerSquare - 1), light);
  EXPECT_EQ(at(t, kCheckerSquare, 0), dark);
  EXPECT_EQ(at(t, 0, kCheckerSquare), dark);
  EXPECT_EQ(at(t, kCheckerSquare, kCheckerSquare), light);
}

TEST(Thumbnail, ImagesThatDoNotHoldTheirPixelsGiveAnEmptyPicture) {
  const struct {
    const char* name;
    Thumbnail t;
  } cases[] = {
      {"palette too short", paletteThumbnail(2, 2, "\x01\x02\x03", testPalette())},
      {"palette too long", paletteThumbnail(1, 1, "\x01\x02", testPalette())},
      {"short palette", paletteThumbnail(1, 1, "\x01", std::string(1020, '\0'))},
      {"rgba too short", rgbaThumbnail(1, 2, std::string(7, '\0'))},
      {"no pixels", rgbaThumbnail(0, 5, "")},
      {"negative side", rgbaThumbnail(-1, -1, std::string(4, '\0'))},
      {"side past 2^31", rgbaThumbnail(int64_t{1} << 32, 1, std::string(4, '\0'))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.t.width, 0) << c.name;
    EXPECT_EQ(c.t.height, 0) << c.name;
    EXPECT_TRUE(c.t.rgb.empty()) << c.name;
  }
}

TEST(Thumbnail, TextureIndicesCountPaletteImagesFirst) {
  const Sprite s = DocumentBuilder()
                       .paletteImage(1, 1, "\x05")
                       .paletteImage(2, 1, "\x06\x07")
                       .rgbaImage(1, 1, test::solidRgba(1, 1, {10, 20, 30, 255}))
                       .build();
  EXPECT_EQ(at(thumbnailOf(s, 0), 0, 0), paletteColour(5));
  EXPECT_EQ(thumbnailOf(s, 1).width, 2);
  EXPECT_EQ(at(thumbnailOf(s, 2), 0, 0), (RGB{10, 20, 30}));
  EXPECT_THAT([&] { thumbnailOf(s, 3); }, test::FailsWith<SpriteError>("texture index 3"));
  EXPECT_THAT([&] { thumbnailOf(s, -1); }, test::FailsWith<SpriteError>("names no image"));
}

// The image list lays out every image from its size alone: that size is the
// one the thumbnail has once made, damaged images included.
TEST(Thumbnail, SizeWithoutPixelsMatchesTheThumbnail) {
  Sprite s = DocumentBuilder()
                 .paletteImage(3, 2, std::string(6, '\x01'))
                 .paletteImage(2, 2, "\x01\x02\x03")  // one index short
                 .rgbaImage(2, 1, test::solidRgba(2, 1, {1, 2, 3, 255}))
                 .rgbaImage(1, 2, std::string(7, '\0'))  // one byte short
                 .rgbaImage(1, 1, test::solidRgba(1, 1, {1, 2, 3, 255}))
                 .rgbaImage(1, 1, test::solidRgba(1, 1, {1, 2, 3, 255}))
                 .build();
  s.rgbaImages()[2] = Value::tuple({Value(1.0), Value(1), Value::bytes(std::string(4, '\0'))});  // real width
  s.rgbaImages()[3] = Value(7);                                                                  // no record
  EXPECT_EQ(thumbnailSizesOf(s).at(2).width, 2);
  EXPECT_EQ(thumbnailSizesOf(s).at(0).width, 3);
  for (const std::string palette : {"whole palette", "short palette", "no palette"}) {
    if (palette == "short palette") s.setAttr("pal", Value::bytes(std::string(1020, '\0')));
    if (palette == "no palette") s.attributes().erase(Value::bytes("pal"));
    const std::vector<ThumbnailSize> sizes = thumbnailSizesOf(s);
    ASSERT_EQ(sizes.size(), 6u);
    for (int64_t k = 0; k < 6; ++k) {
      const Thumbnail t = thumbnailOf(s, k);
      EXPECT_EQ(sizes[k].width, t.width) << k << " " << palette;
      EXPECT_EQ(sizes[k].height, t.height) << k << " " << palette;
    }
  }
}

// Pixels of a huge image without allocating them: zero pages, mapped only
// where they are read.
class UntouchedPixels {
 public:
  explicit UntouchedPixels(size_t bytes) : bytes_(bytes) {
    data_ = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~UntouchedPixels() {
    if (data_ != MAP_FAILED) munmap(data_, bytes_);
  }
  bool ok() const { return data_ != MAP_FAILED; }
  std::string_view view() const { return {static_cast<const char*>(data_), bytes_}; }

 private:
  size_t bytes_;
  void* data_;
};

// Past the toolkit's limit a thumbnail is scaled down (proportions kept)
// instead of a picture the toolkit cannot hold; below it, nothing changes.
TEST(Thumbnail, ImagesPastTheToolkitsLimitAreScaledDown) {
  EXPECT_EQ(thumbnailSize(20000, 20000).width, 20000);
  const ThumbnailSize wide = thumbnailSize(60000, 27000);
  EXPECT_EQ(wide.width, kOversizeThumbnailSide);
  EXPECT_EQ(wide.height, 1843);
  EXPECT_EQ(thumbnailSize(2000000000, 1).height, 1);

  const int64_t side = 27000;
  UntouchedPixels rgba(size_t(side) * side * 4);
  ASSERT_TRUE(rgba.ok());
  const Thumbnail t = rgbaThumbnail(side, side, rgba.view());
  ASSERT_EQ(t.width, kOversizeThumbnailSide);
  ASSERT_EQ(t.height, kOversizeThumbnailSide);
  // Transparent black everywhere: the checkerboard shows.
  EXPECT_EQ(at(t, 0, 0), (RGB{kCheckerLight, kCheckerLight, kCheckerLight}));
  EXPECT_EQ(at(t, kCheckerSquare, 0), (RGB{kCheckerDark, kCheckerDark, kCheckerDark}));

  UntouchedPixels indices(size_t(side) * side);
  ASSERT_TRUE(indices.ok());
  const Thumbnail p = paletteThumbnail(side, side, indices.view(), testPalette());
  ASSERT_EQ(p.width, kOversizeThumbnailSide);
  EXPECT_EQ(at(p, 100, 100), paletteColour(0));
}

}  // namespace
}  // namespace qorl
