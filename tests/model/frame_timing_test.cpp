#include "model/frame_timing.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "format/sprite_file.h"
#include "model/sprite.h"
#include "tests/support/document_builder.h"

namespace qorl {
namespace {

Value frameWith(const char* key, Value value) {
  Value frame = Sprite::_getEmptyFrame();
  frame.asDict().set(Value::bytes(key), std::move(value));
  return frame;
}

TEST(FrameTiming, DurationIsTheKeyOrOneHundred) {
  EXPECT_EQ(frameDuration(Sprite::_getEmptyFrame()), 100);
  EXPECT_EQ(frameDuration(frameWith("duration", Value(40))), 40);
  EXPECT_EQ(frameDuration(frameWith("duration", Value(65535))), 65535);
  // What no setter stores plays as a frame without the key.
  for (const Value& odd : {Value(0), Value(70000), Value(40.0), Value::bytes("40")})
    EXPECT_EQ(frameDuration(frameWith("duration", odd)), 100) << odd.typeName();
  List frames{frameWith("duration", Value(40)), Sprite::_getEmptyFrame(), frameWith("duration", Value(1))};
  EXPECT_EQ(animationDuration(frames), 141);
}

// The reader (and every document check) refuses a duration no setter
// would store, so one that is there always means what it says.
TEST(FrameTiming, DocumentCheckRefusesAWrongDuration) {
  Sprite sprite = test::DocumentBuilder().animations({2}).build();
  Value& frame = sprite.animations()[0].asList()[1];
  for (const Value& good : {Value(1), Value(65535)}) {
    frame.asDict().set(Value::bytes("duration"), good);
    EXPECT_NO_THROW(sprite.validate());
  }
  for (const Value& wrong : {Value(0), Value(65536), Value(-1), Value(40.0), Value::bytes("40"), Value()}) {
    frame.asDict().set(Value::bytes("duration"), wrong);
    EXPECT_THROW(sprite.validate(), SpriteError) << wrong.typeName();
  }
  // The same through the reader: 1234 (pickled as 'M' and two bytes) made 0.
  frame.asDict().set(Value::bytes("duration"), Value(1234));
  std::string bytes = writeSpriteBytes(sprite);
  const size_t at = bytes.find(std::string("M\xd2\x04", 3));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 3, std::string("M\0\0", 3));
  EXPECT_THROW(readSpriteBytes(bytes), SpriteFileError);
}

TEST(FrameTiming, SettingOneHundredRemovesTheKey) {
  Value frame = Sprite::_getEmptyFrame();
  const Value untouched = frame.deepCopy();
  setFrameDuration(frame, 250);
  EXPECT_EQ(recordField(frame, "duration"), Value(250));
  EXPECT_EQ(frame.asDict().entries().back().first, Value::bytes("duration"));
  setFrameDuration(frame, 100);
  EXPECT_EQ(frame, untouched);
  for (int64_t refused : {int64_t{0}, int64_t{-5}, int64_t{65536}}) {
    EXPECT_THROW(setFrameDuration(frame, refused), std::out_of_range);
    EXPECT_EQ(frame, untouched);
  }
}

// A document whose timing was set and then put back is written byte for
// byte as before.
TEST(FrameTiming, UntouchedTimingSavesTheSameBytes) {
  Sprite sprite = test::DocumentBuilder().animations({2}).build();
  const std::string before = writeSpriteBytes(sprite);
  Value& frame = sprite.animations()[0].asList()[1];
  setFrameDuration(frame, 40);
  const std::string timed = writeSpriteBytes(sprite);
  EXPECT_NE(timed, before);
  EXPECT_EQ(frameDuration(readSpriteBytes(timed).animations()[0].asList()[1]), 40);
  setFrameDuration(frame, 100);
  EXPECT_EQ(writeSpriteBytes(sprite), before);
}

}  // namespace
}  // namespace qorl
