// The editor's document: images, palette and animations, held as the
// instance dictionary of a pickled `sprite.Sprite` so that attributes and
// record keys this editor does not know are carried through unchanged.
//
//   animations : list of animations; animation = list of frames;
//   frame      : dict {"extraX", "extraY", "subframes"};
//   subframe   : dict with the eleven keys of kSubframeFields
//   (record_fields.h, which also gives every field's kind and default).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/change_count.h"
#include "model/record_fields.h"
#include "model/value.h"

namespace qorl {

constexpr int IMAGE_RGBA = 1;
constexpr int IMAGE_INDEX = 2;

// Containers nested deeper than this are refused by the reader, the writer
// and every copy of a document, so that no recursive walk over a document can
// exhaust the stack (and a list made to contain itself fails to save instead
// of recursing forever).
constexpr int kMaxSpriteNesting = 200;

// A violated document invariant, or a caller error on a record operation.
class SpriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Sprite {
 public:
  Sprite();  // no attributes at all, like a freshly built instance

  // The instance dictionary (attribute name as bytes -> value).
  // The mutable forms count as changes (model/change_count.h): the caller
  // may store through what they hand out.
  Dict& attributes() {
    noteChange();
    return *attrs_;
  }
  const Dict& attributes() const { return *attrs_; }
  const DictPtr& attributesPtr() const { return attrs_; }

  bool has(const std::string& name) const { return attrs_->find(name) != nullptr; }
  Value& attr(const std::string& name);              // throws SpriteError when missing
  const Value& attr(const std::string& name) const;  // throws SpriteError when missing
  void setAttr(const std::string& name, Value v) {
    noteChange();
    attrs_->set(Value::bytes(name), std::move(v));
  }

  // Convenience views of the well-known attributes (throw SpriteError when
  // missing or of the wrong type). The mutable forms count as changes.
  const List& animations() const;
  const List& images() const;
  const List& rgbaImages() const;
  List& animations();
  List& images();
  List& rgbaImages();
  int64_t nImages() const;
  int64_t ntextures() const;
  const Bytes& pal() const;

  // Record operations; indices are 0-based. An index outside the lists
  // throws SpriteError and changes nothing.
  int64_t getNFrames(int64_t nanim) const;
  static Value _getEmptySubframe();
  static Value _getEmptyFrame();
  static Value _getEmptyAnim();
  void addSubframe(int64_t nanim, int64_t nframe);
  void addFrame(int64_t nanim);
  void addAnim();

  // Structure edits (defined in structure.cpp), with the same index rules.
  // Copies are appended at the end of their list and share no record (list
  // or dictionary) with the original. A delete never leaves a list empty: a
  // default record takes the place of the only element.
  void copyAnim(int64_t nanim);
  void copyFrame(int64_t nanim, int64_t nframe);
  void copySubframe(int64_t nanim, int64_t nframe, int64_t nsub);
  void deleteAnim(int64_t nanim);
  void deleteFrame(int64_t nanim, int64_t nframe);
  void deleteSubframe(int64_t nanim, int64_t nframe, int64_t nsub);
  // Exchanges animation nanim with the next one; false (and nothing changed)
  // when nanim is the last.
  bool switchAnimWithNext(int64_t nanim);
  // Every subframe of the animation: "direction" 0 becomes 1, any other
  // value 0.
  void reverseDirections(int64_t nanim);
  // Exchanges two subframes of one frame.
  void swapSubframes(int64_t nanim, int64_t nframe, int64_t first, int64_t second);

  // Checks every invariant the editor relies on (counts, record keys, pixel
  // string sizes, palette size); throws SpriteError saying what and where.
  // A subframe's "imageNum" is not range-checked: the editor's parameter
  // list stores any integer there, so drawing must skip numbers that name no
  // image rather than a file holding one becoming unreadable.
  void validate() const;

  // What a layer above keeps with this document (the drawing layer keeps
  // the texture names it made): shared by the sprite's copies, like its
  // attributes, and destroyed with the last of them.
  std::shared_ptr<void>& layerState() const { return *layerState_; }

 private:
  // The frames of an animation, the subframes of a frame; an index outside
  // the lists throws SpriteError.
  List& framesAt(int64_t nanim) const;
  List& subframesAt(int64_t nanim, int64_t nframe) const;

  DictPtr attrs_;
  std::shared_ptr<std::shared_ptr<void>> layerState_;
};

// Record field helpers shared by drawing, editor and tools.
const Value& recordField(const Value& record, const char* key);  // throws SpriteError when absent
Value& recordField(Value& record, const char* key);

}  // namespace qorl
