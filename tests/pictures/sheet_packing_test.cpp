// Packed sprite sheets: rectangles from the MaxRects packer never overlap
// and keep their padding; frames rendered from a document, trimmed, shared
// when identical and packed, are rebuilt from the sheet and their atlas
// entries pixel for pixel, with the extruded borders and power-of-two sides
// asked for; a sheet that cannot fit under the largest side is refused.
#include <gtest/gtest.h>

#include <random>

#include "pictures/atlas_packer.h"
#include "pictures/packed_sheet.h"
#include "pictures/picture_document.h"
#include "pictures/picture_exports.h"
#include "tests/support/fails_with.h"

namespace qorl::pictures {
namespace {

// A positive n has exactly one bit set when clearing its lowest set bit leaves zero. For example,
// 8 & 7 is 0, but 12 & 11 is 8. The n > 0 test keeps 0 and negative values out.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The pixel at (x, y) from the top-left corner.
std::string pixel(const Picture& p, int x, int y) {
  // Picture rows are stored bottom row first, so a top-left y is turned into stored row height - 1
  // - y. For example, y = 0 in a picture 4 rows high reads stored row 3. The result is that
  // pixel's 4 RGBA bytes.
  return p.rgba.substr((size_t(p.height - 1 - y) * size_t(p.width) + size_t(x)) * 4, 4);
}

// A frame as an engine draws it: the atlas rectangle at spriteSourceSize
// in a transparent picture of sourceSize.
Picture rebuild(const Picture& sheet, const AtlasFrame& entry) {
  // The picture starts as all-zero bytes, so every pixel outside the atlas rectangle stays fully
  // transparent, as it is in the rendered frame.
  Picture out{entry.sourceWidth, entry.sourceHeight,
              std::string(size_t(entry.sourceWidth) * size_t(entry.sourceHeight) * 4, '\0')};
  for (int y = 0; y < entry.frame.h; ++y)
    for (int x = 0; x < entry.frame.w; ++x) {
      // tx and ty place the pixel inside the source-sized picture by the spriteSource offset.
      // frame.x and frame.y place it on the sheet, and both are counted from the top-left corner.
      const int tx = entry.spriteSource.x + x, ty = entry.spriteSource.y + y;
      // The same bottom-up row flip as in pixel(), used here for writing.
      out.rgba.replace((size_t(out.height - 1 - ty) * size_t(out.width) + size_t(tx)) * 4, 4,
                       pixel(sheet, entry.frame.x + x, entry.frame.y + y));
    }
  return out;
}

TEST(AtlasPacker, RectanglesNeverOverlapAndKeepTheirPadding) {
  // A fixed seed makes the 300 sizes the same on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> side(1, 60);
  // The packer runs under all four combinations of power-of-two sides and padding 0 or 2.
  for (const bool powerOfTwo : {false, true})
    for (const int padding : {0, 2}) {
      SCOPED_TRACE(std::to_string(padding) + (powerOfTwo ? " power of two" : ""));
      PackRequest request;
      request.padding = padding;
      request.powerOfTwo = powerOfTwo;
      // This is the summed area of the bare rectangles, with no padding, and it feeds the density
      // check below.
      int64_t area = 0;
      for (int i = 0; i < 300; ++i) {
        request.sizes.push_back(PixelRect{0, 0, side(random), side(random)});
        area += request.sizes.back().area();
      }
      // The request sets no maxSide, so an empty result here would mean the packer failed under
      // its default limit.
      const std::optional<Packing> packing = packRectangles(request);
      ASSERT_TRUE(packing);
      // The equality holds both ways: the sides must be powers of two when asked for, and must not
      // both be when not asked for.
      EXPECT_EQ(isPowerOfTwo(packing->width) && isPowerOfTwo(packing->height), powerOfTwo);
      // The density check is skipped for power-of-two sheets, since rounding their sides up can
      // leave much of the sheet empty.
      if (!powerOfTwo) {
        EXPECT_GT(double(area) / double(int64_t(packing->width) * packing->height), 0.75);
      }
      // placed[i] answers sizes[i] in request order, with the same width and height, so a
      // rectangle is never turned.
      for (size_t i = 0; i < packing->placed.size(); ++i) {
        const PixelRect& a = packing->placed[i];
        ASSERT_EQ(a.w, request.sizes[i].w);
        ASSERT_EQ(a.h, request.sizes[i].h);
        ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= packing->width && a.y + a.h <= packing->height);
        // Each rectangle is checked against all earlier ones, which comes to about 45,000 pairs
        // for 300 rectangles.
        for (size_t j = 0; j < i; ++j) {
          const PixelRect& b = packing->placed[j];
          // Two rectangles are apart when one begins at least padding pixels past the other's end
          // on x or on y. With padding 0, rectangles that only touch count as apart.
          const bool apart = a.x >= b.x + b.w + padding || b.x >= a.x + a.w + padding ||
                             a.y >= b.y + b.h + padding || b.y >= a.y + a.h + padding;
          ASSERT_TRUE(apart) << i << " and " << j;
        }
      }
    }
  PackRequest tooLarge;
  // Two 30 x 30 rectangles side by side need 60 pixels on one side, so a limit of 50 is refused
  // and a limit of 60 is accepted.
  tooLarge.sizes = {PixelRect{0, 0, 30, 30}, PixelRect{0, 0, 30, 30}};
  tooLarge.maxSide = 50;
  EXPECT_FALSE(packRectangles(tooLarge));
  tooLarge.maxSide = 60;
  EXPECT_TRUE(packRectangles(tooLarge));
}

// Pictures of several sizes, one repeated and one fully transparent.
Sprite sampleDocument() {
  // Pixels vary with x, y and seed, and every third diagonal gets alpha 90, so frames carry
  // partial alpha. With empty set, every byte is zero.
  auto picture = [](int w, int h, int seed, bool empty = false) {
    Picture p{w, h, std::string()};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p.rgba += empty ? std::string(4, '\0')
                        : std::string{char(x * 31 + seed), char(y * 17 + seed), char(seed * 5),
                                      char((x + y + seed) % 3 ? 255 : 90)};
    return p;
  };
  // Frames 0 and 2 are the same 14 x 9 picture and frame 4 is fully transparent; the checks below
  // rely on these positions.
  return spriteFromPictures({picture(14, 9, 1), picture(5, 12, 2), picture(14, 9, 1), picture(3, 3, 3),
                             picture(6, 6, 0, true), picture(11, 4, 4)});
}

TEST(PackedSheet, EveryFrameRebuildsFromTheAtlasExactly) {
  const Sprite sprite = sampleDocument();
  // One geometry holds for all frames, so each rendered frame has the same size with transparent
  // margins around the picture. The packer trims those margins away.
  const FrameGeometry geometry = fitFrames(sprite);
  const std::vector<Picture> rendered = renderFrames(sprite, geometry);
  const struct {
    const char* name;
    int padding, extrude;
    bool powerOfTwo;
  } cases[] = {{"defaults", 1, 0, false},
               {"no padding", 0, 0, false},
               {"padding 3 and extrude 2", 3, 2, false},
               {"power of two", 1, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SheetOptions options;
    options.padding = c.padding;
    options.extrude = c.extrude;
    options.powerOfTwo = c.powerOfTwo;
    SheetPacker packer(options);
    // Frames are added in order under the names f0 to f5, and packed.frames keeps that order.
    for (size_t i = 0; i < rendered.size(); ++i) packer.add("f" + std::to_string(i), rendered[i]);
    const PackedSheet packed = packer.pack();
    ASSERT_EQ(packed.frames.size(), rendered.size());
    // Six frames with one duplicate leave five stored pictures.
    EXPECT_EQ(packed.stored, 5u) << "the repeated picture is stored once";
    EXPECT_EQ(packed.frames[0].frame, packed.frames[2].frame);
    EXPECT_EQ(isPowerOfTwo(packed.sheet.width) && isPowerOfTwo(packed.sheet.height), c.powerOfTwo);
    // The packed sheet's area must be below that of all six full frames laid side by side.
    EXPECT_LT(int64_t(packed.sheet.width) * packed.sheet.height,
              int64_t(geometry.width) * geometry.height * int64_t(rendered.size()))
        << "smaller than the grid of whole frames";
    for (size_t i = 0; i < rendered.size(); ++i) {
      const AtlasFrame& entry = packed.frames[i];
      // Each frame is rebuilt from its atlas entry and must equal the rendered frame byte for
      // byte, transparent margin included.
      EXPECT_EQ(rebuild(packed.sheet, entry).rgba, rendered[i].rgba) << "frame " << i;
      EXPECT_EQ(entry.sourceWidth, geometry.width);
      EXPECT_TRUE(entry.trimmed);
      // Each extruded pixel repeats the nearest edge pixel of the frame.
      const PixelRect& r = entry.frame;
      // For each distance d up to extrude, the columns d pixels to the left and right of the
      // rectangle must repeat its edge columns row by row.
      for (int d = 1; d <= c.extrude; ++d)
        for (int y = 0; y < r.h; ++y) {
          ASSERT_EQ(pixel(packed.sheet, r.x - d, r.y + y), pixel(packed.sheet, r.x, r.y + y));
          ASSERT_EQ(pixel(packed.sheet, r.x + r.w - 1 + d, r.y + y),
                    pixel(packed.sheet, r.x + r.w - 1, r.y + y));
        }
      // Only the top-left corner is checked, at full extrude distance on both axes.
      if (c.extrude > 0) {
        EXPECT_EQ(pixel(packed.sheet, r.x - c.extrude, r.y - c.extrude), pixel(packed.sheet, r.x, r.y))
            << "corners too";
      }
    }
    // The fully transparent frame keeps one transparent pixel.
    EXPECT_EQ(packed.frames[4].frame.w * packed.frames[4].frame.h, 1);
  }
}

TEST(PackedSheet, RefusedWhenTheFramesDoNotFitTheLargestSide) {
  const Sprite sprite = sampleDocument();
  const std::vector<Picture> rendered = renderFrames(sprite, fitFrames(sprite));
  SheetOptions options;
  // A 16-pixel largest side is too small for these frames, so pack() throws, and its message names
  // the size.
  options.maxSize = 16;
  SheetPacker packer(options);
  // Every frame is added under the same name "f".
  for (const Picture& frame : rendered) packer.add("f", frame);
  EXPECT_THAT([&] { packer.pack(); }, test::FailsWith<PictureError>("do not fit on a sheet of 16x16 pixels"));

  // Each row breaks one rule and must be refused by checkSheetOptions alone, without packing
  // anything. The rules are: columns with MaxRects, extrude or power-of-two sides with Grid,
  // negative padding, and extrude above kMaxExtrude.
  const struct {
    SheetPacking packing;
    int columns, padding, extrude;
    bool powerOfTwo;
  } wrong[] = {{SheetPacking::MaxRects, 2, 1, 0, false},
               {SheetPacking::Grid, 0, 1, 2, false},
               {SheetPacking::Grid, 0, 1, 0, true},
               {SheetPacking::MaxRects, 0, -1, 0, false},
               {SheetPacking::MaxRects, 0, 1, kMaxExtrude + 1, false}};
  for (const auto& w : wrong) {
    SheetOptions o;
    o.packing = w.packing;
    o.columns = w.columns;
    o.padding = w.padding;
    o.extrude = w.extrude;
    o.powerOfTwo = w.powerOfTwo;
    EXPECT_THROW(checkSheetOptions(o), PictureError);
  }
}

}  // namespace
}  // namespace qorl::pictures
