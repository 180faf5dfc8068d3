// Structure edits of a document: copies, deletes and exchanges of
// animations, frames and subframes, and the direction flip.
#include <string>
#include <utility>

#include "model/sprite.h"

namespace qorl {

namespace {

Value& elementAt(List& list, int64_t index, const char* what) {
  // Unlike listAt in sprite.cpp, the element may be of any type, so copy, delete and swap work on
  // whatever the list holds.
  if (index < 0 || static_cast<uint64_t>(index) >= list.size())
    throw SpriteError(std::string(what) + " index " + std::to_string(index) + " out of range (0.." +
                      std::to_string(static_cast<int64_t>(list.size()) - 1) + ")");
  return list[index];
}

// Removes element `index`; when it was the only one, a default element
// takes its place.
void removeKeepingOne(List& list, int64_t index, const char* what, Value (*makeDefault)()) {
  // Called only for its range check: a bad index throws before anything is erased.
  elementAt(list, index, what);
  list.erase(list.begin() + index);
  // Deleting the one frame of an animation leaves a single default frame, so a delete never leaves
  // the list empty.
  if (list.empty()) list.push_back(makeDefault());
}

// A real -0.0 also counts as zero; None, byte strings and containers count as non-zero, so
// reverseDirections turns them into 0.
bool isZero(const Value& v) {
  if (v.isInt() || v.isBool()) return v.asInt() == 0;
  if (v.isReal()) return v.asReal() == 0.0;
  return false;  // a BigInt is never zero (zero fits 64 bits)
}

}  // namespace

void Sprite::copyAnim(int64_t nanim) {
  noteChange();
  List& anims = animations();
  // deepCopy makes the appended animation share no list or dictionary with its source, so editing
  // one does not show in the other.
  Value copy = elementAt(anims, nanim, "animation").deepCopy();
  anims.push_back(std::move(copy));
}

void Sprite::copyFrame(int64_t nanim, int64_t nframe) {
  noteChange();
  List& frames = framesAt(nanim);
  Value copy = elementAt(frames, nframe, "frame").deepCopy();
  frames.push_back(std::move(copy));
}

void Sprite::copySubframe(int64_t nanim, int64_t nframe, int64_t nsub) {
  noteChange();
  List& subframes = subframesAt(nanim, nframe);
  Value copy = elementAt(subframes, nsub, "subframe").deepCopy();
  subframes.push_back(std::move(copy));
}

void Sprite::deleteAnim(int64_t nanim) {
  noteChange();
  removeKeepingOne(animations(), nanim, "animation", &_getEmptyAnim);
}

void Sprite::deleteFrame(int64_t nanim, int64_t nframe) {
  noteChange();
  removeKeepingOne(framesAt(nanim), nframe, "frame", &_getEmptyFrame);
}

void Sprite::deleteSubframe(int64_t nanim, int64_t nframe, int64_t nsub) {
  noteChange();
  removeKeepingOne(subframesAt(nanim, nframe), nsub, "subframe", &_getEmptySubframe);
}

bool Sprite::switchAnimWithNext(int64_t nanim) {
  noteChange();
  List& anims = animations();
  elementAt(anims, nanim, "animation");
  // The range check above makes nanim non-negative, so the cast is exact; with 3 animations, nanim
  // 2 returns false.
  if (static_cast<uint64_t>(nanim) + 1 >= anims.size()) return false;
  std::swap(anims[nanim], anims[nanim + 1]);
  return true;
}

void Sprite::reverseDirections(int64_t nanim) {
  noteChange();
  List& frames = framesAt(nanim);
  // Every record is checked before the first one changes.
  for (int64_t f = 0; f < static_cast<int64_t>(frames.size()); ++f)
    for (const Value& sub : subframesAt(nanim, f)) recordField(sub, "direction");
  for (int64_t f = 0; f < static_cast<int64_t>(frames.size()); ++f)
    for (Value& sub : subframesAt(nanim, f)) {
      Value& direction = recordField(sub, "direction");
      // Direction 0 becomes Int 1 and any other value, such as 2 or 1.5, becomes Int 0.
      direction = Value(isZero(direction) ? 1 : 0);
    }
}

void Sprite::swapSubframes(int64_t nanim, int64_t nframe, int64_t first, int64_t second) {
  noteChange();
  List& subframes = subframesAt(nanim, nframe);
  // Both indices are checked before the swap; equal indices leave the subframe as it was.
  std::swap(elementAt(subframes, first, "subframe"), elementAt(subframes, second, "subframe"));
}

}  // namespace qorl
