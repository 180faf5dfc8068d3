#include "model/document_snapshot.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <unordered_map>

namespace qorl {

namespace {

// Rough heap cost of one shared node (control block and allocation).
constexpr size_t kNodeOverhead = 48;

void checkDepth(int depth) {
  if (depth > kMaxSpriteNesting)
    throw SpriteError("the document is nested more than " + std::to_string(kMaxSpriteNesting) +
                      " levels deep");
}

// The node a container or byte string value points at, else null.
const void* nodeOf(const Value& v) {
  return v.isBytes() || v.isTuple() || v.isList() || v.isDict() ? v.identity() : nullptr;
}

bool isContainer(const Value& v) { return v.isList() || v.isTuple() || v.isDict(); }

// Scalars equal bit for bit (so a NaN equals itself and -0.0 differs from
// 0.0, as the file tells them apart); nodes equal by identity.
bool identical(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (a.isReal()) {
    const double d = a.asReal(), e = b.asReal();
    return std::memcmp(&d, &e, sizeof e) == 0;
  }
  if (const void* node = nodeOf(a)) return node == nodeOf(b);
  if (a.isNone()) return b.isNone();
  if (nodeOf(b)) return false;  // both null pointers of one kind
  return a == b;
}

// The container a value holds, or null: found without counting a
// reference, as walks over a whole document touch no node they need not.
template <class Seq>
const Seq* seqOf(const Value& v) {
  if constexpr (std::is_same_v<Seq, List>) {
    return v.isList() && v.identity() ? &v.asList() : nullptr;
  } else {
    return v.isTuple() && v.identity() ? &v.asTuple() : nullptr;
  }
}

Dict* dictOf(const Value& v) { return v.isDict() && v.identity() ? &v.asDict() : nullptr; }

template <class Seq>
Seq* seqOf(Value& v) {
  return const_cast<Seq*>(seqOf<Seq>(static_cast<const Value&>(v)));
}

// ---- capture ----------------------------------------------------------------

class Freezer {
 public:
  size_t added = 0;

  // A frozen copy of `live`, built from `prev` wherever equal; `prev` may be
  // null. Callers have found `live` and `prev` not to be equal, or have
  // nothing to compare with.
  Value freeze(Value& live, const Value* prev, int depth) {
    checkDepth(depth);
    if (isContainer(live) && !nodeOf(live)) return live;
    if (live.isList()) return freezeSeq<List>(live, prev, depth);
    if (live.isTuple()) return freezeSeq<Tuple>(live, prev, depth);
    if (live.isDict()) return freezeDict(live.asDict(), prev, depth);
    if (live.isBytes() && live.identity()) {
      if (prev && unchanged(live, *prev, depth)) return *prev;
      added += live.asBytes().size() + kNodeOverhead;
    }
    return live;
  }

  // Whether `live` holds what `prev` holds. Equal byte strings held twice
  // become one: `live` takes the frozen one. This walk is most of the cost
  // of a step, hence the plain switch.
  bool unchanged(Value& live, const Value& prev, int depth) {
    if (live.type() != prev.type()) return false;
    switch (live.type()) {
      case Value::Type::None:
        return true;
      case Value::Type::Bool:
        return live.asBool() == prev.asBool();
      case Value::Type::Int:
        return live.asInt() == prev.asInt();
      case Value::Type::BigInt:
        return live.asBigInt() == prev.asBigInt();
      case Value::Type::Real: {
        const double a = live.asReal(), b = prev.asReal();
        return std::memcmp(&a, &b, sizeof(double)) == 0;
      }
      case Value::Type::Bytes: {
        // The same string is usually shared: found without reading it.
        if (live.identity() == prev.identity()) return true;
        const BytesPtr a = live.bytesPtr();
        const BytesPtr b = prev.bytesPtr();
        if (!a || !b || a->size() != b->size() || *a != *b) return false;
        live = prev;
        return true;
      }
      case Value::Type::Tuple:
        return unchangedSeq(seqOf<Tuple>(live), seqOf<Tuple>(prev), depth);
      case Value::Type::List:
        return unchangedSeq(seqOf<List>(live), seqOf<List>(prev), depth);
      case Value::Type::Dict: {
        Dict* a = dictOf(live);
        const Dict* b = dictOf(prev);
        if (!a || !b) return a == b;
        auto& entries = a->entries();
        const auto& frozen = b->entries();
        if (entries.size() != frozen.size()) return false;
        checkDepth(depth + 1);
        for (size_t i = 0; i < entries.size(); ++i) {
          if (!unchanged(entries[i].first, frozen[i].first, depth + 1)) return false;
          if (!unchanged(entries[i].second, frozen[i].second, depth + 1)) return false;
        }
        return true;
      }
    }
    return false;
  }

 private:
  template <class Seq>
  bool unchangedSeq(Seq* live, const Seq* frozen, int depth) {
    if (!live || !frozen) return live == frozen;
    if (live->size() != frozen->size()) return false;
    checkDepth(depth + 1);
    for (size_t i = 0; i < live->size(); ++i)
      if (!unchanged((*live)[i], (*frozen)[i], depth + 1)) return false;
    return true;
  }

  // Children are matched with the previous list allowing for a running
  // offset, so that after an insertion, a deletion or an exchange the
  // children that only moved are still shared whole.
  template <class Seq>
  Value freezeSeq(Value& liveValue, const Value* prevValue, int depth) {
    Seq& live = *seqOf<Seq>(liveValue);
    const Seq* prev = prevValue ? seqOf<Seq>(*prevValue) : nullptr;
    const long prevSize = prev ? static_cast<long>(prev->size()) : 0;
    auto frozen = makeRef<Seq>();
    frozen->reserve(live.size());
    bool sharedAll = prev && prev->size() == live.size();
    long offset = 0;
    for (long i = 0; i < static_cast<long>(live.size()); ++i) {
      const long candidates[] = {i + offset, i, i + offset + 1, i + offset - 1, i + 1, i - 1};
      const Value* match = nullptr;
      for (size_t c = 0; c < std::size(candidates); ++c) {
        const long j = candidates[c];
        if (j < 0 || j >= prevSize || std::find(candidates, candidates + c, j) != candidates + c) continue;
        if (unchanged(live[i], (*prev)[j], depth + 1)) {
          match = &(*prev)[j];
          offset = j - i;
          break;
        }
      }
      if (match) {
        if (match != &(*prev)[i]) sharedAll = false;
        frozen->push_back(*match);
      } else {
        sharedAll = false;
        const long j = i + offset;
        frozen->push_back(freeze(live[i], j >= 0 && j < prevSize ? &(*prev)[j] : nullptr, depth + 1));
      }
    }
    if (sharedAll) return *prevValue;
    added += sizeof(Seq) + frozen->size() * sizeof(Value) + kNodeOverhead;
    return Value(frozen);
  }

  Value freezeDict(Dict& live, const Value* prevValue, int depth) {
    const Dict* prev = prevValue ? dictOf(*prevValue) : nullptr;
    auto frozen = makeRef<Dict>();
    auto& out = frozen->entries();
    out.reserve(live.size());
    bool sharedAll = prev && prev->size() == live.size();
    for (size_t i = 0; i < live.size(); ++i) {
      auto& [key, value] = live.entries()[i];
      // The entry with this key in the previous dictionary: usually at the
      // same place, as records keep their key order.
      const Dict::Entry* before = nullptr;
      if (prev) {
        const auto& entries = prev->entries();
        if (i < entries.size() && unchanged(key, entries[i].first, depth + 1)) {
          before = &entries[i];
        } else {
          for (const auto& e : entries) {
            if (unchanged(key, e.first, depth + 1)) {
              before = &e;
              break;
            }
          }
        }
      }
      if (before != (prev && i < prev->size() ? &prev->entries()[i] : nullptr)) sharedAll = false;
      Value frozenKey = before ? before->first : freeze(key, nullptr, depth + 1);
      if (before && unchanged(value, before->second, depth + 1)) {
        out.emplace_back(std::move(frozenKey), before->second);
      } else {
        sharedAll = false;
        out.emplace_back(std::move(frozenKey), freeze(value, before ? &before->second : nullptr, depth + 1));
      }
    }
    if (sharedAll) return *prevValue;
    added += sizeof(Dict) + out.size() * sizeof(Dict::Entry) + kNodeOverhead;
    return Value(frozen);
  }
};

// ---- restore ----------------------------------------------------------------

// A live copy of a frozen value: new containers, shared byte strings.
Value thaw(const Value& frozen) {
  if (frozen.isList() || frozen.isTuple()) {
    const List& items = frozen.items();
    List copy;
    copy.reserve(items.size());
    for (const Value& item : items) copy.push_back(thaw(item));
    return frozen.isList() ? Value::list(std::move(copy)) : Value::tuple(Tuple(std::move(copy)));
  }
  if (frozen.isDict()) {
    Value copy = Value::dict();
    auto& entries = copy.asDict().entries();
    entries.reserve(frozen.asDict().size());
    for (const auto& [key, value] : frozen.asDict().entries()) entries.emplace_back(thaw(key), thaw(value));
    return copy;
  }
  return frozen;
}

void restoreValue(Value& live, const Value& now, const Value& target);

// `live` holds what `now` holds; make it hold what `target` holds.
template <class Seq>
void restoreSeq(Seq& live, const Seq& now, const Seq& target) {
  const size_t n = target.size();
  std::vector<long> source(n, -1);  // live element reused as it is
  std::vector<char> used(live.size(), 0);
  for (size_t i = 0; i < n && i < now.size(); ++i) {
    if (identical(now[i], target[i])) {
      source[i] = static_cast<long>(i);
      used[i] = 1;
    }
  }
  // Elements that only moved.
  std::unordered_map<const void*, long> where;
  bool indexed = false;
  for (size_t i = 0; i < n; ++i) {
    if (source[i] >= 0 || !isContainer(target[i])) continue;
    if (!indexed) {
      for (size_t j = 0; j < now.size(); ++j)
        if (!used[j] && isContainer(now[j])) where.emplace(nodeOf(now[j]), static_cast<long>(j));
      indexed = true;
    }
    auto it = where.find(nodeOf(target[i]));
    if (it != where.end() && !used[it->second]) {
      source[i] = it->second;
      used[it->second] = 1;
    }
  }
  bool inPlace = n == live.size();
  for (size_t i = 0; i < n && inPlace; ++i) inPlace = source[i] < 0 || source[i] == static_cast<long>(i);
  if (inPlace) {
    for (size_t i = 0; i < n; ++i)
      if (source[i] < 0) restoreValue(live[i], now[i], target[i]);
    return;
  }
  Seq result;
  result.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (source[i] >= 0) {
      result.push_back(live[source[i]]);
    } else if (i < live.size() && !used[i]) {
      used[i] = 1;
      result.push_back(live[i]);
      restoreValue(result.back(), now[i], target[i]);
    } else {
      result.push_back(thaw(target[i]));
    }
  }
  live = std::move(result);
}

void restoreDict(Dict& live, const Dict& now, const Dict& target) {
  auto& entries = live.entries();
  const auto& before = now.entries();
  const auto& after = target.entries();
  bool sameKeys = before.size() == after.size();
  for (size_t i = 0; i < after.size() && sameKeys; ++i)
    sameKeys = identical(before[i].first, after[i].first) || before[i].first == after[i].first;
  if (sameKeys) {
    for (size_t i = 0; i < after.size(); ++i)
      restoreValue(entries[i].second, before[i].second, after[i].second);
    return;
  }
  Dict::Entries result;
  result.reserve(after.size());
  std::vector<char> used(before.size(), 0);
  for (const auto& [key, value] : after) {
    size_t j = 0;
    while (j < before.size() && (used[j] || !(before[j].first == key))) ++j;
    if (j < before.size()) {
      used[j] = 1;
      result.emplace_back(entries[j].first, entries[j].second);
      restoreValue(result.back().second, before[j].second, value);
    } else {
      result.emplace_back(thaw(key), thaw(value));
    }
  }
  entries = std::move(result);
}

void restoreValue(Value& live, const Value& now, const Value& target) {
  if (identical(now, target)) return;
  const Value::Type kind = target.type();
  if (isContainer(target) && now.type() == kind && live.type() == kind) {
    if (target.isList()) return restoreSeq<List>(live.asList(), now.asList(), target.asList());
    if (target.isTuple()) return restoreSeq<Tuple>(live.asTuple(), now.asTuple(), target.asTuple());
    return restoreDict(live.asDict(), now.asDict(), target.asDict());
  }
  live = thaw(target);
}

// The drawing keeps the texture names of the running program among the
// document's attributes. They are no content, and an older state's names
// are long freed: the history neither records nor restores them.
bool isDrawingAttribute(const Value& key) {
  return key.isBytes() && key.identity() && (key.asBytes() == "textures" || key.asBytes() == "texsize");
}

// The attribute dictionary without the drawing's attributes (its values
// shared with the document).
Value contentOf(const Sprite& sprite) {
  Value content = Value::dict();
  for (const auto& entry : sprite.attributes().entries())
    if (!isDrawingAttribute(entry.first)) content.asDict().entries().push_back(entry);
  return content;
}

}  // namespace

DocumentSnapshot DocumentSnapshot::capture(Sprite& sprite, const DocumentSnapshot& previous,
                                           size_t* addedBytes) {
  Freezer freezer;
  Value live = contentOf(sprite);
  Value root = previous.holdsState() && freezer.unchanged(live, previous.root_, 1)
                   ? previous.root_
                   : freezer.freeze(live, previous.holdsState() ? &previous.root_ : nullptr, 1);
  if (addedBytes) *addedBytes = freezer.added;
  return DocumentSnapshot(std::move(root));
}

void DocumentSnapshot::restore(Sprite& sprite, const DocumentSnapshot& current) const {
  if (!holdsState() || !current.holdsState()) throw SpriteError("restoring a snapshot that holds no state");
  Value content = contentOf(sprite);
  restoreDict(content.asDict(), current.root_.asDict(), root_.asDict());
  // Back into the document, the drawing's attributes where they were.
  const auto& restored = content.asDict().entries();
  Dict::Entries merged;
  merged.reserve(restored.size() + 2);
  size_t next = 0;
  for (const auto& entry : sprite.attributes().entries()) {
    if (isDrawingAttribute(entry.first))
      merged.push_back(entry);
    else if (next < restored.size())
      merged.push_back(restored[next++]);
  }
  merged.insert(merged.end(), restored.begin() + static_cast<long>(next), restored.end());
  sprite.attributes().entries() = std::move(merged);
}

bool DocumentSnapshot::sameAs(const DocumentSnapshot& other) const { return identical(root_, other.root_); }

std::vector<std::string> DocumentSnapshot::changedAttributes(const DocumentSnapshot& other) const {
  std::vector<std::string> names;
  if (!holdsState() || !other.holdsState()) return names;
  auto name = [](const Value& key) { return key.isBytes() ? key.asBytes() : std::string("?"); };
  const auto& mine = root_.asDict().entries();
  const auto& theirs = other.root_.asDict().entries();
  for (const auto& [key, value] : mine) {
    const Value* found = other.root_.asDict().find(key);
    if (!found || !identical(*found, value)) names.push_back(name(key));
  }
  for (const auto& [key, value] : theirs)
    if (!root_.asDict().find(key)) names.push_back(name(key));
  return names;
}

Sprite DocumentSnapshot::toSprite() const {
  Sprite sprite;
  if (holdsState()) sprite.attributes().entries() = thaw(root_).asDict().entries();
  return sprite;
}

}  // namespace qorl
