/*
 * Checks the model's image edits (remove, duplicate, add, replace, and finding which subframes use
 * an image) against one fixture document. A subframe names a texture in one of two ways: by one
 * number counted across both lists, palette images first, or, with its rgba field set, by an index
 * into the RGBA list. shownImages resolves both to the pixel bytes each subframe displays. Most
 * tests take that list before and after an edit and require it unchanged, so an edit must renumber
 * every subframe whose texture moved; stopUsing clears an image's uses first, since a used image
 * cannot be removed.
 */
#include "model/image_edits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/sprite.h"
#include "tests/support/document_builder.h"
#include "tests/support/fails_with.h"

namespace qorl {
namespace {

using test::DocumentBuilder;
using test::subframe;

// Three palette images and three RGBA images, each with its own pixels, and
// one frame whose subframes show every texture both ways of counting, none
// (negative) and one that names no image.
Sprite sixImages() {
  DocumentBuilder builder;
  for (int i = 0; i < 3; ++i) builder.paletteImage(1, 1, std::string(1, char(10 + i)));
  for (int i = 0; i < 3; ++i) builder.rgbaImage(1, 1, test::solidRgba(1, 1, {uint8_t(50 + i), 0, 0, 255}));
  std::vector<Value> subs;
  for (int t = 0; t < 6; ++t) subs.push_back(subframe({{"imageNum", Value(t)}}));
  for (int k = 0; k < 3; ++k) subs.push_back(subframe({{"imageNum", Value(k)}, {"rgba", Value(1)}}));
  // Subframes 9 to 12 are: none by -1, none by -4 counted as RGBA, texture 6, which names no
  // image, and a real 4.0 counted as RGBA, which gives texture 7 and so also names no image.
  subs.push_back(subframe({{"imageNum", Value(-1)}}));
  subs.push_back(subframe({{"imageNum", Value(-4)}, {"rgba", Value(1)}}));
  subs.push_back(subframe({{"imageNum", Value(6)}}));
  subs.push_back(subframe({{"imageNum", Value(4.0)}, {"rgba", Value(1)}}));
  return builder.frame(subs).build();
}

// What each subframe of the document shows: the image's triple, "none" for
// a negative number, "missing" for a number that names no image.
std::vector<std::string> shownImages(const Sprite& sprite) {
  std::vector<std::string> shown;
  const int64_t nImages = sprite.nImages();
  for (const Value& anim : sprite.animations())
    for (const Value& frame : anim.asList())
      for (const Value& sub : recordField(frame, "subframes").asList()) {
        // Read as a real so that an imageNum stored as 4.0 resolves the same as 4.
        const double n = recordField(sub, "imageNum").asReal();
        const bool rgba = recordField(sub, "rgba").asReal() != 0;
        if (n < 0) {
          shown.push_back("none");
          continue;
        }
        // Worked number: imageNum 1 with rgba set and three palette images gives t = 4, RGBA image
        // 1; imageNum 4 without rgba gives the same texture.
        const int64_t t = int64_t(n) + (rgba ? nImages : 0);
        const List& list = t < nImages ? sprite.images() : sprite.rgbaImages();
        const int64_t k = t < nImages ? t : t - nImages;
        shown.push_back(k < int64_t(list.size()) ? list[k].asTuple()[2].asBytes() : "missing");
      }
  return shown;
}

const List& imagesOfKind(const Sprite& sprite, ImageRef image) {
  return image.rgba ? sprite.rgbaImages() : sprite.images();
}

// The subframes showing `image` show nothing instead, so that it may go.
void stopUsing(Sprite& sprite, ImageRef image) {
  for (const ImageUse& use : imageUses(sprite, image))
    recordField(recordField(sprite.animations()[use.animation].asList()[use.frame], "subframes")
                    .asList()[use.subframe],
                "imageNum") = Value(-1);
}

TEST(ImageEdits, RemovingAnImageKeepsWhatEveryFrameShows) {
  for (int rgba : {0, 1}) {
    for (int64_t k : {0, 1, 2}) {
      SCOPED_TRACE("remove " + std::string(rgba ? "RGBA" : "palette") + " image " + std::to_string(k));
      Sprite sprite = sixImages();
      stopUsing(sprite, {rgba, k});
      const std::vector<std::string> before = shownImages(sprite);
      removeImage(sprite, {rgba, k});
      EXPECT_EQ(shownImages(sprite), before);
      // Removing an RGBA image leaves three palette images; either way six textures become five.
      EXPECT_EQ(sprite.nImages(), rgba ? 3 : 2);
      EXPECT_EQ(sprite.ntextures(), 5);
      EXPECT_NO_THROW(sprite.validate());
      // The number that named no image still names none; negatives stay.
      const List& subs = recordField(sprite.animations()[0].asList()[0], "subframes").asList();
      EXPECT_EQ(recordField(subs[10], "imageNum"), Value(-4));
      // Subframe 12 keeps its real type rather than being rewritten as an integer.
      EXPECT_TRUE(recordField(subs[12], "imageNum").isReal());
    }
  }
}

TEST(ImageEdits, DuplicatingKeepsWhatEveryFrameShows) {
  for (ImageRef image : {ImageRef{0, 1}, ImageRef{1, 0}}) {
    Sprite sprite = sixImages();
    const std::vector<std::string> before = shownImages(sprite);
    const ImageRef copy = duplicateImage(sprite, image);
    // The copy is appended as index 3 of its own list; after an appended palette image every RGBA
    // texture counted across moves up one, and the unchanged shownImages shows that shift was
    // followed.
    EXPECT_EQ(copy, (ImageRef{image.rgba, 3}));
    EXPECT_EQ(shownImages(sprite), before);
    EXPECT_EQ(sprite.ntextures(), 7);
    EXPECT_EQ(imagesOfKind(sprite, image).back(), imagesOfKind(sprite, image)[image.imageNum]);
    EXPECT_NO_THROW(sprite.validate());
  }
}

TEST(ImageEdits, UsesAreFoundAndNamedFromOne) {
  Sprite sprite = sixImages();
  // Texture 3, the first RGBA image, counted both ways.
  const std::vector<ImageUse> uses = imageUses(sprite, {1, 0});
  // Subframe 3 counts across (3 = three palette images + 0) and subframe 6 uses RGBA index 0;
  // describeUses then numbers the first one from one as subframe 4.
  EXPECT_EQ(uses, (std::vector<ImageUse>{{0, 0, 3}, {0, 0, 6}}));
  EXPECT_EQ(describeUses(uses), "used by animation 1, frame 1, subframe 4 and 1 more");
  EXPECT_EQ(describeUses({{1, 4, 0}}), "used by animation 2, frame 5, subframe 1");
  // Numbers that name no image (6, and RGBA 4.0) are counted nowhere.
  EXPECT_EQ(textureUseCounts(sprite), (std::vector<int64_t>{1, 1, 1, 2, 2, 2}));
  EXPECT_THAT(
      [&] {
        removeImage(sprite, {1, 0});
      },
      test::FailsWith<SpriteError>("used by animation 1, frame 1, subframe 4 and 1 more"));
  // The refused removal leaves all six textures in place.
  EXPECT_EQ(sprite.ntextures(), 6);
  // Index 3 is past the three RGBA images, and kind 2 is neither palette nor RGBA.
  EXPECT_THROW(imageUses(sprite, {1, 3}), SpriteError);
  EXPECT_THROW(imageUses(sprite, {2, 0}), SpriteError);
}

TEST(ImageEdits, RemoveUnusedTakesEveryImageNoSubframeShows) {
  Sprite sprite = sixImages();
  stopUsing(sprite, {0, 0});
  stopUsing(sprite, {0, 2});
  stopUsing(sprite, {1, 1});
  const std::vector<std::string> before = shownImages(sprite);
  // Palette images 0 and 2 and RGBA image 1 have no uses, so three go, leaving one palette image
  // and three textures in all.
  EXPECT_EQ(removeUnusedImages(sprite), 3);
  EXPECT_EQ(shownImages(sprite), before);
  EXPECT_EQ(sprite.nImages(), 1);
  EXPECT_EQ(sprite.ntextures(), 3);
  EXPECT_EQ(removeUnusedImages(sprite), 0);
  EXPECT_NO_THROW(sprite.validate());
}

TEST(ImageEdits, AddAndReplaceCheckThePixels) {
  Sprite sprite = sixImages();
  // Two by one pixels at four bytes each need 8 bytes; texture 6 is the three palette images plus
  // RGBA index 3.
  const ImageRef added = addRgbaImage(sprite, 2, 1, std::string(8, '\x7f'));
  EXPECT_EQ(added, (ImageRef{1, 3}));
  EXPECT_EQ(textureOf(sprite, added), 6);
  EXPECT_EQ(sprite.ntextures(), 7);
  // A 2x2 RGBA image needs 16 bytes, so 8 are refused.
  EXPECT_THROW(addRgbaImage(sprite, 2, 2, std::string(8, '\0')), SpriteError);
  // The subframe that named texture 6 before there was one still names none.
  EXPECT_EQ(shownImages(sprite)[11], "missing");
  const std::vector<std::string> before = shownImages(sprite);
  // Palette pixels take one byte each, so 3x1 accepts three bytes and 1x1 refuses four.
  replaceImage(sprite, {0, 1}, 3, 1, "abc");
  EXPECT_EQ(sprite.images()[1].asTuple()[2].asBytes(), "abc");
  EXPECT_THROW(replaceImage(sprite, {0, 1}, 1, 1, "abcd"), SpriteError);
  EXPECT_NO_THROW(sprite.validate());
  // Subframe 1 shows palette image 1, so replacing its pixels changes the list.
  EXPECT_NE(shownImages(sprite), before);
}

}  // namespace
}  // namespace qorl
