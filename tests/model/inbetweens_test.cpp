/*
 * Checks inbetweenFrames, which builds a requested number of frames between two key frames. Each
 * field of a paired subframe moves along the chosen easing: positions and colours round, colours
 * stay within 0..255, scales stay reals, and switch-like fields jump at the midpoint. Extras move
 * unless one side holds 99999, and other frame keys come from the first key frame. Subframes
 * without a partner show only in their own half. Key frames come from keyFrame, and results are
 * read back through intField and subframeAt.
 */
#include "model/inbetweens.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/sprite.h"
#include "tests/support/document_builder.h"

namespace qorl {
namespace {

using test::subframe;

// Starts from Sprite::_getEmptyFrame so every other frame key keeps its default, then replaces the
// whole subframe list with the given one.
Value keyFrame(int64_t extraX, int64_t extraY, std::vector<Value> subframes) {
  Value frame = Sprite::_getEmptyFrame();
  recordField(frame, "extraX") = Value(extraX);
  recordField(frame, "extraY") = Value(extraY);
  recordField(frame, "subframes") = Value::list(std::move(subframes));
  return frame;
}

// asInt throws for a real, so a field that should have stayed an integer fails the test with an
// exception instead of comparing equal.
int64_t intField(const Value& record, const char* key) { return recordField(record, key).asInt(); }
const Value& subframeAt(const Value& frame, size_t k) {
  // at() throws when the frame has fewer than k+1 subframes, so a missing subframe fails the test
  // instead of reading past the list.
  return recordField(frame, "subframes").asList().at(k);
}

// One subframe field moving from `a` to `b`: the values of the in-betweens,
// worked out by hand.
struct FieldCase {
  const char* easing;
  int count;
  const char* key;
  Value a, b;
  std::vector<Value> expected;
};

TEST(Inbetweens, FieldsMoveAlongTheEasing) {
  // Linear t for n in-betweens is i/(n+1). For one in-between, 0→3 gives 1.5→2 and -1→0 gives
  // -0.5→-1. For two, 0→3 gives 1, 2. Ease in reaches 1/16, 1/4, 9/16 of the way, so 16·9/16 = 9;
  // ease in-out here reaches 5/32, 1/2, 27/32, so 32 gives 5, 16, 27. Green 250→300 reaches 275
  // and is cut to 255. Blue -30→30 reaches -10→0 and then 10. The rgba case reaches 1/16, 1/4,
  // 9/16, so only the last in-between is past 0.5.
  const std::vector<FieldCase> cases = {
      // Halves round away from zero, for the position itself (not the step).
      {"linear", 1, "x", Value(0), Value(3), {Value(2)}},
      {"linear", 1, "x", Value(1), Value(2), {Value(2)}},
      {"linear", 1, "y", Value(-1), Value(0), {Value(-1)}},
      {"linear", 1, "y", Value(-2), Value(-1), {Value(-2)}},
      {"linear", 2, "x", Value(0), Value(3), {Value(1), Value(2)}},
      {"linear", 2, "y", Value(-3), Value(0), {Value(-2), Value(-1)}},
      // Reals in a whole-number field still give whole numbers.
      {"linear", 1, "x", Value(0.0), Value(3.0), {Value(2)}},
      // t = 1/16, 1/4, 9/16; then 7/16, 3/4, 15/16; then 1/2.
      {"ease in", 3, "x", Value(0), Value(16), {Value(1), Value(4), Value(9)}},
      {"ease out", 3, "x", Value(0), Value(16), {Value(7), Value(12), Value(15)}},
      {"ease in-out", 1, "x", Value(0), Value(-3), {Value(-2)}},
      {"ease in-out", 3, "y", Value(0), Value(32), {Value(5), Value(16), Value(27)}},
      // Colours and alpha round, then stay within 0..255.
      {"linear", 1, "red", Value(250), Value(255), {Value(253)}},
      {"linear", 1, "alpha", Value(0), Value(1), {Value(1)}},
      {"linear", 1, "green", Value(250), Value(300), {Value(255)}},
      {"linear", 2, "blue", Value(-30), Value(30), {Value(0), Value(10)}},
      // Scales stay reals.
      {"linear", 1, "scaleX", Value(1.0), Value(2.0), {Value(1.5)}},
      {"linear", 2, "scaleY", Value(1), Value(2), {Value(4.0 / 3.0), Value(5.0 / 3.0)}},
      {"ease in", 1, "scaleX", Value(0.0), Value(-1.0), {Value(-0.25)}},
      // The image, its kind and the mirror switch at t = 0.5.
      {"linear", 1, "imageNum", Value(0), Value(5), {Value(5)}},
      {"linear", 2, "imageNum", Value(0), Value(5), {Value(0), Value(5)}},
      {"ease in", 3, "rgba", Value(0), Value(1), {Value(0), Value(0), Value(1)}},
      {"ease out", 3, "direction", Value(0), Value(1), {Value(0), Value(1), Value(1)}},
  };
  for (const FieldCase& c : cases) {
    // Names easing, count and key so a failure shows which table row broke.
    SCOPED_TRACE(std::string(c.easing) + " x" + std::to_string(c.count) + " " + c.key);
    Value subA = subframe({{c.key, c.a}});
    Value subB = subframe({{c.key, c.b}});
    const List frames =
        inbetweenFrames(keyFrame(0, 0, {subA}), keyFrame(0, 0, {subB}), c.count, easingNamed(c.easing));
    ASSERT_EQ(frames.size(), c.expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      const Value& got = recordField(subframeAt(frames[i], 0), c.key);
      // Compared on its own because the real branch below uses EXPECT_DOUBLE_EQ, which would pass
      // an integer 2 against a real 2.0.
      EXPECT_EQ(got.type(), c.expected[i].type()) << "in-between " << i + 1;
      // Reals such as 4/3 are not exact, so they are compared within floating-point tolerance.
      if (got.isReal())
        EXPECT_DOUBLE_EQ(got.asReal(), c.expected[i].asReal()) << "in-between " << i + 1;
      else
        EXPECT_EQ(got, c.expected[i]) << "in-between " << i + 1;
    }
  }
}

// With one in-between, 10→20 gives 15 and -10→10 gives 0. When either key frame holds 99999 (the
// value _getEmptyFrame gives), every in-between keeps the first key frame's value. Here that is
// 99999 for extraX and 4 for extraY.
TEST(Inbetweens, ExtrasMoveUnlessEitherIsUnset) {
  const List moved =
      inbetweenFrames(keyFrame(10, -10, {subframe()}), keyFrame(20, 10, {subframe()}), 1, Easing::Linear);
  EXPECT_EQ(intField(moved[0], "extraX"), 15);
  EXPECT_EQ(intField(moved[0], "extraY"), 0);
  const List unset =
      inbetweenFrames(keyFrame(99999, 4, {subframe()}), keyFrame(20, 99999, {subframe()}), 2, Easing::Linear);
  for (const Value& frame : unset) {
    EXPECT_EQ(intField(frame, "extraX"), 99999);
    EXPECT_EQ(intField(frame, "extraY"), 4);
  }
}

// duration is 40 in every in-between, not a blend of 40 and 80. Keys present only in the second
// key frame are dropped.
TEST(Inbetweens, OtherKeysComeFromTheFirstKeyFrame) {
  Value a = keyFrame(0, 0, {subframe({{"x", Value(0)}})});
  Value b = keyFrame(0, 0, {subframe({{"x", Value(10)}})});
  a.asDict().set(Value::bytes("duration"), Value(40));
  b.asDict().set(Value::bytes("duration"), Value(80));
  a.asDict().set(Value::bytes("note"), Value::bytes("walk"));
  b.asDict().set(Value::bytes("only in b"), Value(1));
  List frames = inbetweenFrames(a, b, 3, Easing::Linear);
  for (const Value& frame : frames) {
    EXPECT_EQ(intField(frame, "duration"), 40);
    EXPECT_EQ(recordField(frame, "note").asBytes(), "walk");
    EXPECT_EQ(frame.asDict().find(std::string("only in b")), nullptr);
    // Keys keep the first key frame's order.
    ASSERT_EQ(frame.asDict().size(), a.asDict().size());
    for (size_t k = 0; k < frame.asDict().size(); ++k)
      EXPECT_EQ(frame.asDict().entries()[k].first, a.asDict().entries()[k].first);
  }
  // New records: changing an in-between leaves the key frames alone.
  recordField(recordField(frames[0], "subframes").asList()[0], "x") = Value(77);
  recordField(frames[0], "subframes").asList().clear();
  EXPECT_EQ(intField(subframeAt(a, 0), "x"), 0);
  EXPECT_EQ(intField(subframeAt(b, 0), "x"), 10);
}

// Three in-betweens sit at t = 1/4, 1/2, 3/4. Only t below 0.5 counts as the first half, so only
// the first in-between keeps the extra subframes of the first key frame. With two in-betweens, t =
// 2/3 falls in the second half and gains extraB, and x goes 8 + 8·2/3 ≈ 13.3 → 13.
TEST(Inbetweens, SubframesWithoutPartnerShowInTheirHalf) {
  Value extraA1 = subframe({{"x", Value(100)}});
  Value extraA2 = subframe({{"x", Value(200)}});
  Value extraB = subframe({{"y", Value(-50)}, {"imageNum", Value(3)}});
  const Value threeSubframes = keyFrame(0, 0, {subframe({{"x", Value(0)}}), extraA1, extraA2});
  const Value oneSubframe = keyFrame(0, 0, {subframe({{"x", Value(8)}})});
  const Value twoSubframes = keyFrame(0, 0, {subframe({{"x", Value(16)}}), extraB});

  // Odd count: the middle in-between belongs to the second half.
  List frames = inbetweenFrames(threeSubframes, oneSubframe, 3, Easing::Linear);
  ASSERT_EQ(recordField(frames[0], "subframes").asList().size(), 3u);
  EXPECT_EQ(intField(subframeAt(frames[0], 0), "x"), 2);
  EXPECT_EQ(subframeAt(frames[0], 1), extraA1);
  EXPECT_EQ(subframeAt(frames[0], 2), extraA2);
  EXPECT_EQ(recordField(frames[1], "subframes").asList().size(), 1u);
  EXPECT_EQ(recordField(frames[2], "subframes").asList().size(), 1u);

  frames = inbetweenFrames(oneSubframe, twoSubframes, 2, Easing::Linear);
  EXPECT_EQ(recordField(frames[0], "subframes").asList().size(), 1u);
  ASSERT_EQ(recordField(frames[1], "subframes").asList().size(), 2u);
  EXPECT_EQ(subframeAt(frames[1], 1), extraB);
  EXPECT_EQ(intField(subframeAt(frames[1], 0), "x"), 13);  // 8 + 8 * 2/3

  // A key frame without subframes pairs nothing: a single in-between is
  // in the second half and shows the second key frame's subframes whole.
  frames = inbetweenFrames(keyFrame(0, 0, {}), twoSubframes, 1, Easing::Linear);
  // Equal to the second key frame's list as it stands: its first subframe (x 16) has no partner,
  // so it is not moved toward anything.
  EXPECT_EQ(recordField(frames[0], "subframes"), recordField(twoSubframes, "subframes"));
  frames = inbetweenFrames(twoSubframes, keyFrame(0, 0, {}), 1, Easing::Linear);
  EXPECT_EQ(recordField(frames[0], "subframes").asList().size(), 0u);
}

// A count of 0 or kMaxInbetweens+1 is refused with invalid_argument, while exactly kMaxInbetweens
// is made. A non-dict key frame, or a dict without "subframes", raises SpriteError.
TEST(Inbetweens, RefusesWhatItCannotMake) {
  const Value frame = keyFrame(0, 0, {subframe()});
  EXPECT_THROW(inbetweenFrames(frame, frame, 0, Easing::Linear), std::invalid_argument);
  EXPECT_THROW(inbetweenFrames(frame, frame, kMaxInbetweens + 1, Easing::Linear), std::invalid_argument);
  EXPECT_EQ(inbetweenFrames(frame, frame, kMaxInbetweens, Easing::EaseInOut).size(), size_t(kMaxInbetweens));
  EXPECT_THROW(easingNamed("bounce"), std::invalid_argument);
  EXPECT_THROW(inbetweenFrames(Value(3), frame, 1, Easing::Linear), SpriteError);
  Value noSubframes = Value::dict();
  EXPECT_THROW(inbetweenFrames(frame, noSubframes, 1, Easing::Linear), SpriteError);
}

}  // namespace
}  // namespace qorl
