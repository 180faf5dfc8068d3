// Small readers of the document that the session's files share.
#pragma once

#include <algorithm>
#include <string>

#include "model/record_fields.h"
#include "model/sprite.h"

namespace qorl::session_detail {

inline const List& subframesOf(const Value& frame) { return recordField(frame, "subframes").asList(); }

inline bool isSubframeKey(const std::string& name) {
  for (const char* key : kSubframeKeys)
    if (name == key) return true;
  return false;
}

inline int frameCount(const Sprite& sprite, int animIndex) {
  const List& anims = sprite.animations();
  if (animIndex < 0 || animIndex >= static_cast<int>(anims.size())) return 0;
  return static_cast<int>(anims[animIndex].asList().size());
}

// An animation without frames still gets the range 1..1: the position then
// names frame 1, which does not exist, and drawing and lists show nothing.
inline int lastFrameNumber(int frames) { return std::max(frames, 1); }

}  // namespace qorl::session_detail
