// Removing and duplicating images renumbers the subframes so that every
// frame draws exactly what it drew before: each case renders every frame of
// the document through the frame renderer (real GL, Mesa under Xvfb) before
// and after the change and compares the pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/image_edits.h"
#include "pictures/frame_renderer.h"
#include "tests/support/document_builder.h"

namespace qorl::pictures {
namespace {

using test::DocumentBuilder;
using test::subframe;

Value shows(int64_t imageNum, int rgba, int x) {
  return subframe({{"imageNum", Value(imageNum)}, {"rgba", Value(rgba)}, {"x", Value(x)}});
}

// Three palette images (indices 10, 20, 30 of the test palette) and three
// RGBA images, 4 x 4 each and each its own colour; two animations whose
// subframes show every texture counted both ways, side by side, and
// subframes showing nothing (negative "imageNum").
Sprite document() {
  DocumentBuilder builder;
  for (char index : {'\x0a', '\x14', '\x1e'}) builder.paletteImage(4, 4, std::string(16, index));
  for (uint8_t c : {60, 120, 180})
    builder.rgbaImage(4, 4, test::solidRgba(4, 4, {c, uint8_t(255 - c), 90, 255}));
  std::vector<Value> all, rgbaCounted, mixed;
  for (int t = 0; t < 6; ++t) all.push_back(shows(t, 0, -30 + 10 * t));
  for (int k = 0; k < 3; ++k) rgbaCounted.push_back(shows(k, 1, -10 + 10 * k));
  rgbaCounted.push_back(shows(-1, 0, 20));
  rgbaCounted.push_back(shows(-3, 1, 25));
  mixed = {shows(2, 0, -10), shows(4, 0, 0), shows(2, 1, 10), shows(0, 0, 20)};
  builder.frame(all).frame(rgbaCounted);
  Sprite sprite = builder.build();
  List anim;
  Value frame = Sprite::_getEmptyFrame();
  List& subs = recordField(frame, "subframes").asList();
  subs.assign(mixed.begin(), mixed.end());
  anim.push_back(frame);
  sprite.animations().push_back(Value::list(std::move(anim)));
  return sprite;
}

// The subframes showing `image` show nothing instead, so that it may go.
void stopUsing(Sprite& sprite, ImageRef image) {
  for (const ImageUse& use : imageUses(sprite, image))
    recordField(recordField(sprite.animations()[use.animation].asList()[use.frame], "subframes")
                    .asList()[use.subframe],
                "imageNum") = Value(-1);
}

std::vector<std::string> renderAll(const Sprite& sprite, const FrameGeometry& geometry) {
  FrameRenderer renderer(sprite, geometry);
  std::vector<std::string> frames;
  const std::vector<size_t> counts = frameCounts(sprite);
  for (size_t a = 0; a < counts.size(); ++a)
    for (size_t f = 0; f < counts[a]; ++f) frames.push_back(renderer.render(int64_t(a), int64_t(f)).rgba);
  return frames;
}

TEST(ImageRenumbering, EveryFrameDrawsTheSameAfterEachChange) {
  struct Case {
    std::string name;
    std::vector<ImageRef> unused;  // made unused first, so that it may go
    std::function<void(Sprite&)> change;
    int64_t texturesAfter;
  };
  std::vector<Case> cases;
  for (int rgba : {0, 1})
    for (int64_t k : {0, 1, 2})
      cases.push_back({std::string("remove ") + (rgba ? "RGBA" : "palette") + " image " + std::to_string(k),
                       {{rgba, k}},
                       [=](Sprite& s) {
                         removeImage(s, {rgba, k});
                       },
                       5});
  cases.push_back({"duplicate palette image 1", {}, [](Sprite& s) { duplicateImage(s, {0, 1}); }, 7});
  cases.push_back({"duplicate RGBA image 0", {}, [](Sprite& s) { duplicateImage(s, {1, 0}); }, 7});
  cases.push_back(
      {"remove unused images", {{0, 0}, {1, 1}}, [](Sprite& s) { EXPECT_EQ(removeUnusedImages(s), 2); }, 4});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite sprite = document();
    for (ImageRef image : c.unused) stopUsing(sprite, image);
    const FrameGeometry geometry = fitFrames(sprite);
    const std::vector<std::string> before = renderAll(sprite, geometry);
    c.change(sprite);
    ASSERT_EQ(sprite.ntextures(), c.texturesAfter);
    EXPECT_NO_THROW(sprite.validate());
    const std::vector<std::string> after = renderAll(sprite, geometry);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << "frame " << i;
  }
  // The document draws something in every frame: a comparison of empty
  // pictures would prove nothing.
  Sprite sprite = document();
  for (const std::string& frame : renderAll(sprite, fitFrames(sprite)))
    EXPECT_NE(frame, std::string(frame.size(), '\0'));
}

}  // namespace
}  // namespace qorl::pictures
