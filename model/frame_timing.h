// How long each frame stays on screen. A frame record may hold "duration",
// a whole number of milliseconds from 1 to 65535; a frame without it lasts
// 100 ms, so documents that never had timing play as they always did, and
// setting a frame back to 100 ms removes the key (such a document is saved
// byte for byte as before).
#pragma once

#include <cstdint>

#include "model/value.h"

namespace qorl {

constexpr int64_t kDefaultFrameDurationMs = 100;
constexpr int64_t kMinFrameDurationMs = 1;
constexpr int64_t kMaxFrameDurationMs = 65535;
// The frame record's key, optional.
inline constexpr const char* kFrameDurationKey = "duration";

// The frame's duration in milliseconds (100 without the key).
int64_t frameDuration(const Value& frame);
// Sets it; 100 removes the key. A value outside 1..65535 throws
// std::out_of_range and changes nothing.
void setFrameDuration(Value& frame, int64_t milliseconds);
// The sum of the durations of an animation's frames.
int64_t animationDuration(const List& frames);
// Throws SpriteError (naming `where`) unless `duration` is a whole number
// from 1 to 65535.
void checkFrameDuration(const Value& duration, const std::string& where);

}  // namespace qorl
