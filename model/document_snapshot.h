// A frozen state of a document, for undo: a tree of containers that nothing
// ever changes, sharing with the snapshot it was captured against every part
// that did not change in between. Byte strings (the pixels) are immutable,
// so a snapshot shares them with the live document and never copies one.
//
// Capturing walks the live document once and compares it with the previous
// snapshot; it allocates only the containers on the paths to what changed
// (a changed subframe costs that subframe, its frame and the lists above
// it). Children that moved within their list (a deleted, inserted or
// swapped animation, frame or subframe) are recognised and shared too.
//
// Restoring puts a snapshot back into the live document in place: containers
// whose contents are unchanged, or only moved, stay the same objects (so
// Python views of them stay live), and only what differs is rebuilt.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/sprite.h"
#include "model/value.h"

namespace qorl {

class DocumentSnapshot {
 public:
  DocumentSnapshot() = default;  // holds no state

  // Freezes the current state of `sprite`, sharing with `previous` (which may
  // hold no state) whatever is equal. When nothing changed the result is
  // `previous` itself. `addedBytes`, when given, receives an estimate of the
  // memory the new snapshot does not share with `previous` (containers
  // allocated plus byte strings `previous` did not hold at that place).
  //
  // The live document is only read, except that a byte string equal to the
  // one `previous` holds at the same place is replaced by that one, so that
  // equal pixels are held once. Throws SpriteError for a document nested
  // deeper than the file format allows.
  static DocumentSnapshot capture(Sprite& sprite, const DocumentSnapshot& previous,
                                  size_t* addedBytes = nullptr);

  // Makes `sprite` hold this state again. `current` must be a snapshot of
  // the state `sprite` holds now (as capture just returned it).
  void restore(Sprite& sprite, const DocumentSnapshot& current) const;

  bool holdsState() const { return root_.isDict(); }
  // Same state by identity: true only when one snapshot was shared whole.
  bool sameAs(const DocumentSnapshot& other) const;
  // Names of the sprite attributes whose values differ between the two.
  std::vector<std::string> changedAttributes(const DocumentSnapshot& other) const;
  // A copy of the state as a new, independent document (pixels shared).
  Sprite toSprite() const;

 private:
  explicit DocumentSnapshot(Value root) : root_(std::move(root)) {}
  Value root_;  // the frozen attribute dictionary
};

}  // namespace qorl
