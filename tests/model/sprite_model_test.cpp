/*
 * Checks the sprite document model. The empty records must hold their defaults, and separate
 * records and deep copies must share nothing. It also checks how addAnim, addFrame and addSubframe
 * grow the lists, and that bad indices throw SpriteError without changing anything. Value and Dict
 * typing and ordering are covered, as is what validate refuses or accepts. Each test starts from
 * the valid document smallSprite builds and changes one thing.
 */
#include <gtest/gtest.h>

#include "model/sprite.h"

namespace qorl {
namespace {

// A (width, height, pixels) tuple with the given number of filler bytes. The validate cases show
// indexed images need one byte per pixel (2x2 → 4) and RGBA images four (1x1 → 4).
Value image(int64_t w, int64_t h, size_t bytes) {
  return Value::tuple({Value(w), Value(h), Value::bytes(std::string(bytes, '\x07'))});
}

// A small valid sprite: 1 indexed 2x2 image, 1 RGBA 1x1 image, one animation.
Sprite smallSprite() {
  Sprite s;
  s.setAttr("images", Value::list({image(2, 2, 4)}));
  s.setAttr("nImages", 1);
  s.setAttr("rgbaImages", Value::list({image(1, 1, 4)}));
  // Must equal the number of indexed plus RGBA images, here 1 + 1. Setting 1 is refused, while the
  // RGBA-only document below uses 0 + 1.
  s.setAttr("ntextures", 2);
  // The palette must be exactly 1024 bytes: 1023 is refused. It may be absent when there are no
  // indexed images.
  s.setAttr("pal", Value::bytes(std::string(1024, '\0')));
  // addAnim throws on a sprite without an "animations" attribute, so the list must exist first.
  s.setAttr("animations", Value::list());
  s.addAnim();
  return s;
}

TEST(SpriteModel, EmptyRecordsHoldTheDefaults) {
  Value sub = Sprite::_getEmptySubframe();
  const auto& entries = sub.asDict().entries();
  // Eleven entries in kSubframeKeys order. Only the two scale defaults are reals; the rest are
  // integers.
  ASSERT_EQ(entries.size(), 11u);
  const Value expected[11] = {0, 0, 0, 0, 255, 255, 255, 255, 1.0, 1.0, 0};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(entries[i].first.asBytes(), kSubframeKeys[i]);
    EXPECT_EQ(entries[i].second, expected[i]) << kSubframeKeys[i];
  }
  // Checked apart from the values because Value(1) and Value(1.0) compare unequal, so the type is
  // part of the default.
  EXPECT_TRUE(recordField(sub, "scaleX").isReal());
  EXPECT_TRUE(recordField(sub, "x").isInt());

  Value frame = Sprite::_getEmptyFrame();
  // Three keys: extraX, extraY, and a subframe list holding one default subframe.
  EXPECT_EQ(frame.asDict().size(), 3u);
  EXPECT_EQ(recordField(frame, "extraX"), Value(99999));
  EXPECT_EQ(recordField(frame, "extraY"), Value(99999));
  ASSERT_EQ(recordField(frame, "subframes").asList().size(), 1u);
  EXPECT_EQ(recordField(frame, "subframes").asList()[0], sub);

  Value anim = Sprite::_getEmptyAnim();
  ASSERT_EQ(anim.asList().size(), 1u);
  EXPECT_EQ(anim.asList()[0], frame);
}

// Each _getEmptySubframe call returns its own dict. deepCopy copies nested frames and subframes
// too, so the copy's red stays 255 after the original changes.
TEST(SpriteModel, NewRecordsShareNothing) {
  Value a = Sprite::_getEmptySubframe();
  Value b = Sprite::_getEmptySubframe();
  recordField(a, "x") = 5;
  EXPECT_EQ(recordField(b, "x"), Value(0));

  Value anim = Sprite::_getEmptyAnim();
  Value copy = anim.deepCopy();
  recordField(recordField(anim.asList()[0], "subframes").asList()[0], "red") = 1;
  EXPECT_EQ(recordField(recordField(copy.asList()[0], "subframes").asList()[0], "red"), Value(255));
}

TEST(SpriteModel, RecordOperationsGrowTheLists) {
  Sprite s = smallSprite();
  ASSERT_EQ(s.animations().size(), 1u);
  EXPECT_EQ(s.getNFrames(0), 1);
  // Four appends take animation 0 from 1 frame to 5. addSubframe then touches only frame 4.
  for (int i = 0; i < 4; ++i) s.addFrame(0);
  EXPECT_EQ(s.getNFrames(0), 5);
  s.addSubframe(0, 4);
  EXPECT_EQ(recordField(s.animations()[0].asList()[4], "subframes").asList().size(), 2u);
  EXPECT_EQ(recordField(s.animations()[0].asList()[3], "subframes").asList().size(), 1u);
  s.addAnim();
  EXPECT_EQ(s.getNFrames(1), 1);
  s.validate();
}

// Out-of-range or negative indices throw SpriteError. The animations still equal the deep copy
// taken first, so nothing was half-applied.
TEST(SpriteModel, BadIndicesThrowAndChangeNothing) {
  Sprite s = smallSprite();
  Value before = s.attr("animations").deepCopy();
  EXPECT_THROW(s.getNFrames(1), SpriteError);
  EXPECT_THROW(s.getNFrames(-1), SpriteError);
  EXPECT_THROW(s.addFrame(1), SpriteError);
  EXPECT_THROW(s.addSubframe(0, 1), SpriteError);
  EXPECT_THROW(s.addSubframe(0, -1), SpriteError);
  EXPECT_EQ(s.attr("animations"), before);
  Sprite bare;
  EXPECT_THROW(bare.addAnim(), SpriteError);
  EXPECT_THROW(bare.attr("animations"), SpriteError);
}

TEST(SpriteModel, ValuesKeepIntegerAndRealApart) {
  EXPECT_NE(Value(1), Value(1.0));
  // Booleans, integers and reals are distinct under ==, although a boolean still converts with
  // asInt.
  EXPECT_NE(Value(1), Value(true));
  EXPECT_EQ(Value(true).asInt(), 1);
  EXPECT_THROW(Value(1.5).asInt(), std::runtime_error);
  EXPECT_DOUBLE_EQ(Value(3).asReal(), 3.0);
  EXPECT_DOUBLE_EQ(Value(BigInt{std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x01", 9)}).asReal(),
                   18446744073709551616.0);
  EXPECT_DOUBLE_EQ(Value(BigInt{std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xfe", 9)}).asReal(),
                   -18446744073709551616.0);
  EXPECT_NE(Value::tuple({1, 2}), Value::list({1, 2}));
  EXPECT_EQ(Value::tuple({1, Value::bytes("a")}), Value::tuple({1, Value::bytes("a")}));
  EXPECT_THROW(Value::list().asBytes(), std::runtime_error);
}

TEST(SpriteModel, DictKeepsOrderAndReplacesInPlace) {
  Dict d;
  d.set(Value::bytes("b"), 1);
  d.set(Value::bytes("a"), 2);
  // Setting an existing key replaces its value in place, so "b" stays first with 3.
  d.set(Value::bytes("b"), 3);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d.entries()[0].first.asBytes(), "b");
  EXPECT_EQ(d.entries()[0].second, Value(3));
  EXPECT_EQ(*d.find(std::string("a")), Value(2));
  // Lookup by an integer key finds nothing among byte-string keys and returns null, without
  // throwing.
  EXPECT_EQ(d.find(Value(1)), nullptr);
  // erase reports whether the key was there, so a second erase returns false.
  EXPECT_TRUE(d.erase(Value::bytes("b")));
  EXPECT_FALSE(d.erase(Value::bytes("b")));
  EXPECT_EQ(d.size(), 1u);
}

// Each case breaks one invariant of smallSprite(); validate names it.
TEST(SpriteModel, ValidateRefusesBrokenDocuments) {
  struct Case {
    const char* name;
    void (*breakIt)(Sprite&);
    const char* messagePart;
  };
  const Case cases[] = {
      {"missing attribute", [](Sprite& s) { s.attributes().erase(Value::bytes("rgbaImages")); },
       "rgbaImages"},
      {"nImages mismatch", [](Sprite& s) { s.setAttr("nImages", 2); }, "nImages"},
      {"ntextures mismatch", [](Sprite& s) { s.setAttr("ntextures", 1); }, "ntextures"},
      {"nImages not an integer", [](Sprite& s) { s.setAttr("nImages", 1.0); }, "nImages"},
      {"short palette", [](Sprite& s) { s.setAttr("pal", Value::bytes(std::string(1023, 'p'))); }, "1023"},
      {"palette missing", [](Sprite& s) { s.attributes().erase(Value::bytes("pal")); }, "pal"},
      {"indexed pixels wrong size", [](Sprite& s) { s.images()[0] = image(2, 2, 5); }, "images[0]"},
      {"rgba pixels wrong size", [](Sprite& s) { s.rgbaImages()[0] = image(1, 1, 1); }, "rgbaImages[0]"},
      {"huge image", [](Sprite& s) { s.rgbaImages()[0] = image(int64_t{1} << 40, 1, 4); }, "size"},
      {"negative image", [](Sprite& s) { s.rgbaImages()[0] = image(-1, -4, 4); }, "size"},
      {"image not a triple",
       [](Sprite& s) {
         s.images()[0] = Value::tuple({2, 2});
       },
       "triple"},
      {"frame key missing",
       [](Sprite& s) { s.animations()[0].asList()[0].asDict().erase(Value::bytes("extraY")); }, "extraY"},
      {"subframe key missing",
       [](Sprite& s) {
         recordField(s.animations()[0].asList()[0], "subframes")
             .asList()[0]
             .asDict()
             .erase(Value::bytes("alpha"));
       },
       "alpha"},
      {"subframe value not a number",
       [](Sprite& s) {
         recordField(recordField(s.animations()[0].asList()[0], "subframes").asList()[0], "x") =
             Value::bytes("1");
       },
       "'x'"},
      {"animation not a list", [](Sprite& s) { s.animations()[0] = Value::dict(); }, "animations[0]"},
  };
  // Validating before the break shows the starting document passes. A later refusal is then due to
  // the one change, and its message must contain the expected part.
  for (const Case& c : cases) {
    Sprite s = smallSprite();
    s.validate();
    c.breakIt(s);
    try {
      s.validate();
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const SpriteError& e) {
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

// An out-of-range imageNum, a boolean colour, a real position, an extra subframe key and arbitrary
// textures all pass validate.
TEST(SpriteModel, ValidateAcceptsWhatTheEditorAllows) {
  Sprite s = smallSprite();
  Value& sub = recordField(s.animations()[0].asList()[0], "subframes").asList()[0];
  // The parameter list stores any integer as "imageNum": drawing skips the
  // ones that name no image, so a saved file holding one must still open.
  recordField(sub, "imageNum") = 7;
  recordField(sub, "red") = true;  // counts as 1
  recordField(sub, "x") = 2.5;     // builders may store reals
  sub.asDict().set(Value::bytes("comment"), Value::bytes("kept"));
  s.setAttr("textures", Value::list({Value::bytes("anything")}));
  s.validate();

  // With no indexed images, nImages 0 and ntextures 1 (the one RGBA image), validate accepts the
  // document without a palette.
  Sprite rgbaOnly = smallSprite();
  rgbaOnly.setAttr("images", Value::list());
  rgbaOnly.setAttr("nImages", 0);
  rgbaOnly.setAttr("ntextures", 1);
  rgbaOnly.attributes().erase(Value::bytes("pal"));
  rgbaOnly.validate();
}

}  // namespace
}  // namespace qorl
