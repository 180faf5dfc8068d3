/*
 * Reads, writes and checks a frame record's optional duration, treating a missing or invalid value
 * as the 100 ms default.
 */
#include "model/frame_timing.h"

#include <stdexcept>
#include <string>

#include "model/sprite.h"

namespace qorl {

namespace {

bool isValidDuration(const Value& v) {
  // Only an Int in range counts; a Real such as 50.0 is invalid.
  return (v.isInt() && v.asInt() >= kMinFrameDurationMs && v.asInt() <= kMaxFrameDurationMs);
}

}  // namespace

int64_t frameDuration(const Value& frame) {
  if (!frame.isDict()) return kDefaultFrameDurationMs;
  const Value* duration = frame.asDict().find(std::string(kFrameDurationKey));
  // A present but invalid value reads as 100 rather than throwing.
  return duration && isValidDuration(*duration) ? duration->asInt() : kDefaultFrameDurationMs;
}

void setFrameDuration(Value& frame, int64_t milliseconds) {
  // The range is checked before the record type, so nothing changes when either check fails.
  if (milliseconds < kMinFrameDurationMs || milliseconds > kMaxFrameDurationMs)
    throw std::out_of_range("a frame's duration is 1 to 65535 ms, not " + std::to_string(milliseconds));
  if (!frame.isDict()) throw SpriteError(std::string("a frame must be a record, not ") + frame.typeName());
  Dict& record = frame.asDict();
  if (milliseconds == kDefaultFrameDurationMs)
    record.erase(Value::bytes(kFrameDurationKey));
  else
    record.set(Value::bytes(kFrameDurationKey), Value(milliseconds));
}

int64_t animationDuration(const List& frames) {
  int64_t total = 0;
  // Frames that are not records count 100 ms: 3 frames with one at 40 ms total 240.
  for (const Value& frame : frames) total += frameDuration(frame);
  return total;
}

void checkFrameDuration(const Value& duration, const std::string& where) {
  if (!isValidDuration(duration))
    throw SpriteError(where + "['duration'] must be a whole number of milliseconds from 1 to 65535");
}

}  // namespace qorl
