/*
 * Holds a sprite document as an attribute dictionary and gives typed, checked access to its
 * well-known attributes and to the animation, frame and subframe records nested in them. Typed
 * reads go through `typed`, which turns a value's std::runtime_error into a SpriteError naming the
 * attribute or record. Index lookups go through listAt and subframesAt, which report the valid
 * range. Mutable accessors and add operations call noteChange before handing anything out, so a
 * change is counted even if the caller only reads through the returned reference. New records are
 * built from the field tables, and validate walks every attribute and record, building location
 * texts only when it throws.
 */
#include "model/sprite.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "model/change_count.h"
#include "model/document_images.h"
#include "model/frame_timing.h"

namespace qorl {

namespace {

// Only Real fields get a real value; every other kind is stored as a 64-bit Int, so the new record
// holds integers where the table says so.
Value defaultValue(const RecordField& field) {
  if (field.kind == FieldKind::Real) return Value(field.defaultValue);
  return Value(static_cast<int64_t>(field.defaultValue));
}

// Entries follow the table order from first up to last (exclusive), with byte-string keys;
// validate's fieldAt looks for each field at that position first. Appending to entries() directly
// skips Dict::set's key search.
Value recordOfDefaults(const RecordField* first, const RecordField* last) {
  Value record = Value::dict();
  for (const RecordField* field = first; field != last; ++field)
    record.asDict().entries().emplace_back(Value::bytes(field->key), defaultValue(*field));
  return record;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// These overloads let `typed` take either a fixed text or a function that builds one; the function
// runs only when an error is being thrown.
std::string describe(const char* where) { return where; }
template <class Describe>
std::string describe(const Describe& where) {
  return where();
}

// Runs a typed access and turns its std::runtime_error into a SpriteError
// that says which value was wrong. `where` is a text or a function making
// one: the accessors run for every image of a document, so the text is made
// only on failure.
template <class Where, class F>
auto typed(const Where& where, F&& access) -> decltype(access()) {
  try {
    return access();
  } catch (const SpriteError&) {
    throw;
  } catch (const std::exception& e) {
    // Any other exception is prefixed, e.g. a Value wrong-type error becomes "attribute 'images':
    // expected a list, got dict".
    throw SpriteError(describe(where) + ": " + e.what());
  }
}

List& listAt(const List& list, int64_t index, const char* what) {
  // The range check comes before access, so -1 or size() throws instead of indexing the vector;
  // for a list of 3, index 5 gives "animation index 5 out of range (0..2)", and an empty list
  // reports (0..-1).
  if (index < 0 || static_cast<uint64_t>(index) >= list.size())
    throw SpriteError(std::string(what) + " index " + std::to_string(index) + " out of range (0.." +
                      std::to_string(static_cast<int64_t>(list.size()) - 1) + ")");
  // The element must itself be a list, else its error reads e.g. "animation 1: expected a list,
  // got dict". The result is mutable because asList hands out List& even from a const Value.
  return typed([&] { return std::string(what) + " " + std::to_string(index); },
               [&]() -> List& { return list[index].asList(); });
}

// Integers as record fields: bools count as 1 and 0, as the reader of the
// original editor treated them.
bool isInteger(const Value& v) { return v.isInt() || v.isBool(); }

// Run before nImages() and ntextures() read the value, so a real such as 3.0 is refused with a
// clear message.
void checkInteger(const Value& v, const std::string& where) {
  if (!isInteger(v)) throw SpriteError(where + " must be an integer, not " + v.typeName());
}

void checkImages(const List& images, bool rgba, const char* attrName) {
  // One ImageEntry is reused as parseImageEntry's output for every element; the first faulty entry
  // stops the check with a message such as "images[4] " followed by the problem.
  ImageEntry entry;
  for (size_t i = 0; i < images.size(); ++i) {
    const ImageEntryProblem problem = parseImageEntry(images[i], rgba, entry);
    // The message only for a failure: this runs for every image of every document read.
    if (problem != ImageEntryProblem::none)
      throw SpriteError(std::string(attrName) + "[" + std::to_string(i) + "] " +
                        describeImageEntryProblem(problem, images[i], rgba));
  }
}

}  // namespace

// Copies of the Sprite copy both pointers, so they share the attribute dictionary and the
// layer-state holder.
Sprite::Sprite() : attrs_(makeRef<Dict>()), layerState_(std::make_shared<std::shared_ptr<void>>()) {}

Value& Sprite::attr(const std::string& name) {
  noteChange();  // the caller may change what it is handed
  // Only byte-string keys match this lookup; a key of any other type is never found.
  Value* v = attrs_->find(name);
  if (!v) throw SpriteError("sprite has no attribute " + quoted(name));
  return *v;
}

// Same lookup without counting a change; the const views and validate use this form.
const Value& Sprite::attr(const std::string& name) const {
  const Value* v = attrs_->find(name);
  if (!v) throw SpriteError("sprite has no attribute " + quoted(name));
  return *v;
}

const List& Sprite::animations() const {
  // A missing attribute's own SpriteError passes through unchanged, while a wrong type such as a
  // tuple becomes "attribute 'animations': expected a list, got tuple".
  return typed("attribute 'animations'", [&]() -> List& { return attr("animations").asList(); });
}

const List& Sprite::images() const {
  return typed("attribute 'images'", [&]() -> List& { return attr("images").asList(); });
}

const List& Sprite::rgbaImages() const {
  return typed("attribute 'rgbaImages'", [&]() -> List& { return attr("rgbaImages").asList(); });
}

List& Sprite::animations() {
  noteChange();
  // Counts the change, then reuses the const accessor's checks; the cast only removes the const
  // added by std::as_const, since the list comes from asList as mutable.
  return const_cast<List&>(std::as_const(*this).animations());
}

List& Sprite::images() {
  noteChange();
  return const_cast<List&>(std::as_const(*this).images());
}

List& Sprite::rgbaImages() {
  noteChange();
  return const_cast<List&>(std::as_const(*this).rgbaImages());
}

int64_t Sprite::nImages() const {
  // asInt accepts bools as 1 and 0 and throws for a BigInt or a real, which typed prefixes with
  // the attribute name.
  return typed("attribute 'nImages'", [&] { return attr("nImages").asInt(); });
}

int64_t Sprite::ntextures() const {
  return typed("attribute 'ntextures'", [&] { return attr("ntextures").asInt(); });
}

const Bytes& Sprite::pal() const {
  return typed("attribute 'pal'", [&]() -> const Bytes& { return attr("pal").asBytes(); });
}

int64_t Sprite::getNFrames(int64_t nanim) const {
  // Counts frames without touching them; an out-of-range nanim throws from listAt with the valid
  // range.
  return static_cast<int64_t>(listAt(animations(), nanim, "animation").size());
}

Value Sprite::_getEmptySubframe() {
  // Built anew on each call, so a caller can store the record without sharing it with another one.
  return recordOfDefaults(kSubframeFields.data(), kSubframeFields.data() + kSubframeFields.size());
}

Value Sprite::_getEmptyFrame() {
  Value frame = recordOfDefaults(kFrameFields.data(), kFrameFields.data() + kFrameFields.size());
  // The subframes list goes after the numeric fields, the order validate looks for, and starts
  // with one default subframe so a new frame is not empty.
  frame.asDict().entries().emplace_back(Value::bytes(kSubframesKey), Value::list({_getEmptySubframe()}));
  return frame;
}

// A new animation is a list of one default frame, which itself holds one default subframe.
Value Sprite::_getEmptyAnim() { return Value::list({_getEmptyFrame()}); }

List& Sprite::framesAt(int64_t nanim) const { return listAt(animations(), nanim, "animation"); }

List& Sprite::subframesAt(int64_t nanim, int64_t nframe) const {
  List& frames = framesAt(nanim);
  // Example: with 2 frames, nframe 4 gives "frame index 4 out of range for animation 0".
  if (nframe < 0 || static_cast<uint64_t>(nframe) >= frames.size())
    throw SpriteError("frame index " + std::to_string(nframe) + " out of range for animation " +
                      std::to_string(nanim));
  // frames[nframe] is a mutable Value&, so this picks the mutable recordField, which counts a
  // change.
  Value& subframes = recordField(frames[nframe], "subframes");
  // A non-list subframes field throws e.g. "frame 'subframes': expected a list, got dict".
  return typed("frame 'subframes'", [&]() -> List& { return subframes.asList(); });
}

void Sprite::addSubframe(int64_t nanim, int64_t nframe) {
  noteChange();
  // The new subframe is appended, so indices of existing subframes stay valid.
  subframesAt(nanim, nframe).push_back(_getEmptySubframe());
}

void Sprite::addFrame(int64_t nanim) {
  noteChange();
  framesAt(nanim).push_back(_getEmptyFrame());
}

void Sprite::addAnim() {
  noteChange();
  animations().push_back(_getEmptyAnim());
}

namespace {

// A record's field `key`, looked up first at `position`: records nearly
// always hold their keys in the editor's order.
const Value* fieldAt(const Dict& record, size_t position, const std::string& key) {
  const auto& entries = record.entries();
  if (position < entries.size()) {
    const Value& k = entries[position].first;
    // Only a byte-string key equal to `key` at that position counts; anything else falls back to a
    // search by key.
    if (k.isBytes() && k.asBytes() == key) return &entries[position].second;
  }
  // Reordered or extra keys still resolve through the full scan; nullptr means the key is absent.
  return record.find(key);
}

}  // namespace

void Sprite::validate() const {
  // The keys as strings, made once: every record's lookup compares them.
  static const std::vector<std::string> frameKeys(kFrameKeys.begin(), kFrameKeys.end());
  static const std::vector<std::string> subframeKeys(kSubframeKeys.begin(), kSubframeKeys.end());
  // Attribute lookups match byte-string keys only, so every key is required to be one.
  for (const auto& entry : attrs_->entries())
    if (!entry.first.isBytes())
      throw SpriteError(std::string("an attribute name must be a byte string, not ") +
                        entry.first.typeName());
  for (const char* name : {"animations", "images", "rgbaImages", "nImages", "ntextures"})
    if (!has(name)) throw SpriteError("sprite has no attribute " + quoted(name));
  // Both accessors throw here if either attribute is not a list.
  const List& imgs = images();
  const List& rgba = rgbaImages();
  // Checked before nImages() and ntextures() read them, so a real or a byte string is reported as
  // "must be an integer".
  checkInteger(attr("nImages"), "attribute 'nImages'");
  checkInteger(attr("ntextures"), "attribute 'ntextures'");
  const int64_t n = nImages();
  const int64_t ntex = ntextures();
  // Example: nImages 3 with two indexed images throws "nImages is 3 but images holds 2".
  if (n != static_cast<int64_t>(imgs.size()))
    throw SpriteError("nImages is " + std::to_string(n) + " but images holds " + std::to_string(imgs.size()));
  // ntextures counts both kinds: 2 indexed plus 1 RGBA image require ntextures 3.
  const int64_t total = static_cast<int64_t>(imgs.size() + rgba.size());
  if (ntex != total)
    throw SpriteError("ntextures is " + std::to_string(ntex) + " but there are " + std::to_string(total) +
                      " images (" + std::to_string(imgs.size()) + " indexed, " + std::to_string(rgba.size()) +
                      " RGBA)");
  // The palette is only needed to show indexed images; a sprite made of RGBA
  // images alone may leave it out, but one that is there must be whole.
  if (has("pal") || n > 0) {
    // Reached only when there are indexed images (n > 0) and no palette.
    if (!has("pal")) throw SpriteError("sprite has indexed images but no attribute 'pal'");
    const Bytes& palette = pal();
    // A longer palette is accepted; only a short one fails.
    if (palette.size() < kPaletteBytes)
      throw SpriteError("palette 'pal' holds " + std::to_string(palette.size()) + " bytes, fewer than " +
                        std::to_string(kPaletteBytes) + " (" + std::to_string(kPaletteEntries) +
                        " entries of 4 bytes)");
  }
  // Indexed images are parsed with rgba false and RGBA ones with true; the first bad entry of
  // either list throws.
  checkImages(imgs, false, "images");
  checkImages(rgba, true, "rgbaImages");

  // Location texts are built only for a failure: a document has hundreds
  // of thousands of records.
  const List& anims = animations();
  for (size_t a = 0; a < anims.size(); ++a) {
    // Each location lambda calls the one above, so a failing subframe reports a full path such as
    // animations[0][2]['subframes'][1].
    auto animWhere = [a] { return "animations[" + std::to_string(a) + "]"; };
    if (!anims[a].isList()) throw SpriteError(animWhere() + " must be a list, not " + anims[a].typeName());
    const List& frames = anims[a].asList();
    for (size_t f = 0; f < frames.size(); ++f) {
      auto frameWhere = [&] { return animWhere() + "[" + std::to_string(f) + "]"; };
      if (!frames[f].isDict())
        throw SpriteError(frameWhere() + " must be a dictionary, not " + frames[f].typeName());
      const Dict& frame = frames[f].asDict();
      // Field k is looked up first at position k, the order _getEmptyFrame writes; isNumber
      // accepts ints, reals and bools but not BigInts.
      for (size_t k = 0; k < kFrameFields.size(); ++k) {
        const char* key = kFrameFields[k].key;
        const Value* v = fieldAt(frame, k, frameKeys[k]);
        if (!v) throw SpriteError(frameWhere() + ": missing key " + quoted(key));
        if (!v->isNumber())
          throw SpriteError(frameWhere() + "['" + key + "'] must be a number, not " + v->typeName());
      }
      // The one optional field: a frame without it lasts 100 ms.
      if (const Value* duration = frame.find(std::string(kFrameDurationKey)))
        checkFrameDuration(*duration, frameWhere());
      // The subframes key follows the numeric fields, so it is looked up first at the position
      // just past them.
      const Value* subframesValue = fieldAt(frame, kFrameFields.size(), frameKeys[kFrameFields.size()]);
      if (!subframesValue) throw SpriteError(frameWhere() + ": missing key " + quoted(kSubframesKey));
      if (!subframesValue->isList())
        throw SpriteError(frameWhere() + "['" + kSubframesKey + "'] must be a list, not " +
                          subframesValue->typeName());
      const List& subframes = subframesValue->asList();
      // An empty subframes list passes; only the subframes present are checked.
      for (size_t s = 0; s < subframes.size(); ++s) {
        auto subWhere = [&] { return frameWhere() + "['subframes'][" + std::to_string(s) + "]"; };
        if (!subframes[s].isDict())
          throw SpriteError(subWhere() + " must be a dictionary, not " + subframes[s].typeName());
        const Dict& sub = subframes[s].asDict();
        for (size_t k = 0; k < kSubframeFields.size(); ++k) {
          const char* key = kSubframeFields[k].key;
          const Value* v = fieldAt(sub, k, subframeKeys[k]);
          if (!v) throw SpriteError(subWhere() + ": missing key " + quoted(key));
          if (!v->isNumber())
            throw SpriteError(subWhere() + "['" + key + "'] must be a number, not " + v->typeName());
        }
      }
    }
  }
}

const Value& recordField(const Value& record, const char* key) {
  // Both failures throw SpriteError, e.g. "a record must be a dictionary, not list".
  if (!record.isDict())
    throw SpriteError(std::string("a record must be a dictionary, not ") + record.typeName());
  const Value* v = record.asDict().find(std::string(key));
  if (!v) throw SpriteError(std::string("record has no key ") + quoted(key));
  return *v;
}

Value& recordField(Value& record, const char* key) {
  noteChange();  // a mutable field: the caller may store into it
  // Reuses the const lookup; the record was passed mutable, so casting the result back is only
  // undoing the cast above.
  return const_cast<Value&>(recordField(static_cast<const Value&>(record), key));
}

}  // namespace qorl
