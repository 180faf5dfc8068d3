// The extent of a frame's pictures, without GL: positions, scales (mirrored
// or not), both image banks, several subframes, and what shows nothing.
#include "render/frame_extent.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/document_builder.h"

namespace qorl {
namespace {

using test::DocumentBuilder;
using test::subframe;

// Texture 0: an indexed 4 x 2 image; texture 1 (RGBA 0): 10 x 6; texture 2
// (RGBA 1): no pixels.
Sprite spriteShowing(std::vector<Value> subframes) {
  return DocumentBuilder()
      .paletteImage(4, 2, std::string(8, '\1'))
      .rgbaImage(10, 6, test::solidRgba(10, 6, {1, 2, 3, 255}))
      .rgbaImage(0, 5, "")
      .frame(std::move(subframes))
      .build();
}

// The cases imply margins of 0.5 for centring and 1 for filtering, added to each half side in
// image pixels and then scaled: the 4 × 2 image at scale 2 × 0.5 gives (2 + 0.5) × 2 = 5 and (1 +
// 0.5) × 0.5 = 0.75.
TEST(FrameExtent, BoxesAroundEveryImageShown) {
  // Selects the RGBA bank, so the default imageNum 0 shows the 10 × 6 image.
  const Value rgba = Value(int64_t{1});
  const struct {
    const char* what;
    std::vector<Value> subframes;
    double margin;
    SpriteRect want;
  } cases[] = {
      {"indexed image at the origin", {subframe()}, kCentringMargin, {-2.5, -1.5, 2.5, 1.5}},
      {"RGBA image, moved",
       {subframe({{"rgba", rgba}, {"x", Value(20)}, {"y", Value(-10)}})},
       kCentringMargin,
       {14.5, -13.5, 25.5, -6.5}},
      {"mirrored by a negative scale and by direction 0",
       {subframe({{"rgba", rgba}, {"direction", Value(0)}, {"scaleX", Value(-2.0)}})},
       kCentringMargin,
       {-11, -3.5, 11, 3.5}},
      {"scaled unevenly",
       {subframe({{"scaleX", Value(2.0)}, {"scaleY", Value(0.5)}})},
       kCentringMargin,
       {-5, -0.75, 5, 0.75}},
      {"the union of two subframes",
       {subframe({{"x", Value(-10)}}), subframe({{"rgba", rgba}, {"x", Value(20)}, {"y", Value(-10)}})},
       kCentringMargin,
       {-12.5, -13.5, 25.5, 1.5}},
      {"filtering margin", {subframe({{"y", Value(3)}})}, kFilteringMargin, {-3, 1, 3, 5}},
      {"subframes that show nothing are left out",
       {subframe({{"imageNum", Value(-1)}, {"x", Value(500)}}),
        subframe({{"rgba", rgba}, {"imageNum", Value(1)}, {"x", Value(500)}}),
        subframe({{"scaleY", Value(0.0)}, {"x", Value(500)}}), subframe()},
       kCentringMargin,
       {-2.5, -1.5, 2.5, 1.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Top is the smaller y, so the RGBA image moved to y = -10 spans -10 ± (3 + 0.5); a negative
    // scale counts by its size, giving ±(5 + 0.5) × 2 = ±11 for the mirrored case.
    const std::optional<SpriteRect> got = frameExtent(spriteShowing(c.subframes), 0, 0, c.margin);
    ASSERT_TRUE(got.has_value());
    EXPECT_DOUBLE_EQ(got->left, c.want.left);
    EXPECT_DOUBLE_EQ(got->top, c.want.top);
    EXPECT_DOUBLE_EQ(got->right, c.want.right);
    EXPECT_DOUBLE_EQ(got->bottom, c.want.bottom);
  }
}

TEST(FrameExtent, FramesThatShowNothingHaveNone) {
  // An empty frame, a negative imageNum and the pixel-less RGBA image give no extent at all rather
  // than an empty box; earlier, the same kinds placed at x = 500 left the box unchanged.
  EXPECT_FALSE(frameExtent(spriteShowing({}), 0, 0));
  EXPECT_FALSE(frameExtent(spriteShowing({subframe({{"imageNum", Value(-3)}})}), 0, 0));
  EXPECT_FALSE(frameExtent(spriteShowing({subframe({{"rgba", Value(1)}, {"imageNum", Value(1)}})}), 0, 0));
}

// Whatever drawing the frame would refuse, the extent refuses the same way.
TEST(FrameExtent, RefusesWhatDrawingRefuses) {
  const Sprite sprite = spriteShowing({subframe()});
  // Index 1 in either position is past the single entry the builder makes, and imageNum 3 is past
  // the lone indexed image, all out_of_range; a fractional imageNum or an x given as bytes is a
  // SpriteError instead.
  EXPECT_THROW(frameExtent(sprite, 1, 0), std::out_of_range);
  EXPECT_THROW(frameExtent(sprite, 0, 1), std::out_of_range);
  EXPECT_THROW(frameExtent(spriteShowing({subframe({{"imageNum", Value(3)}})}), 0, 0), std::out_of_range);
  EXPECT_THROW(frameExtent(spriteShowing({subframe({{"imageNum", Value(0.5)}})}), 0, 0), SpriteError);
  EXPECT_THROW(frameExtent(spriteShowing({subframe({{"x", Value::bytes("3")}})}), 0, 0), SpriteError);
}

}  // namespace
}  // namespace qorl
