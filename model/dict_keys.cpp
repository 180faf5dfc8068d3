/*
 * Stores keys into dictionaries while they are read, choosing for each dictionary between a linear
 * scan and a hash index. set scans small dictionaries that have no index; otherwise indexFor
 * builds or fetches an index of per-entry hashes and open-addressed slots, which set probes with
 * hash and equal. Both hash and equal send long byte strings and long integers through longNode,
 * which maps every node of equal content to one canonical address. The random seed is drawn when
 * the first index is built and keys every later hash in this object.
 */
#include "model/dict_keys.h"

#include <cmath>
#include <cstring>
#include <random>

namespace qorl {

namespace {

// A dictionary that has reached this many entries gets an index at its next set, built from the
// entries already there.
constexpr size_t kScanLimit = 16;     // dictionaries up to this size are scanned
constexpr size_t kShortContent = 64;  // longer strings are hashed once per node

uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void word(uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// The content a long key node stands for: a byte string's bytes or a long
// integer's bytes (told apart by the value's type).
const std::string& longContent(const Value& v) {
  return v.isBytes() ? v.asBytes() : v.asBigInt().le_bytes.str();
}

// This is the same threshold that equal and hash use: only content longer than 64 bytes takes the
// memoised path.
bool isLongNode(const Value& v) {
  if (v.isBytes()) return v.asBytes().size() > kShortContent;
  return v.isBigInt() && v.asBigInt().le_bytes.size() > kShortContent;
}

}  // namespace

DictKeys::DictKeys() = default;

bool DictKeys::hashable(const Value& key) {
  if (key.isList() || key.isDict()) return false;
  if (key.isTuple())
    for (const Value& item : key.asTuple())
      if (!hashable(item)) return false;
  return true;
}

// SipHash-1-3 keyed with this read's seed.
uint64_t DictKeys::sip(const void* data, size_t size) const {
  SipState s{k0_ ^ 0x736f6d6570736575ull, k1_ ^ 0x646f72616e646f6dull, k0_ ^ 0x6c7967656e657261ull,
             k1_ ^ 0x7465646279746573ull};
  const auto* p = static_cast<const unsigned char*>(data);
  size_t left = size;
  for (; left >= 8; left -= 8, p += 8) {
    uint64_t m;
    std::memcpy(&m, p, 8);
    s.word(m);
  }
  // The final word carries the total length in its top byte and the remaining 0 to 7 bytes below
  // it; for 11 bytes, one full word is absorbed above and 3 bytes end up here.
  uint64_t last = static_cast<uint64_t>(size) << 56;
  for (size_t i = 0; i < left; ++i) last |= static_cast<uint64_t>(p[i]) << (8 * i);
  s.word(last);
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

const DictKeys::LongNode& DictKeys::longNode(const Value& v) {
  // A node seen before returns its stored hash and canonical address without its content being
  // read again.
  auto found = longNodes_.find(v.identity());
  if (found != longNodes_.end()) return found->second;
  const std::string& content = longContent(v);
  // The type goes into the hash: b"..." and a long integer never match.
  const uint64_t h = sip(content.data(), content.size()) ^ static_cast<uint64_t>(v.type());
  const void* canonical = v.identity();
  // Only nodes with this hash are compared byte for byte. The first match becomes the canonical
  // address; a node with no match becomes canonical itself and is registered under h.
  auto range = canonical_.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    const Value& other = longNodes_.at(it->second).keepAlive;
    ++comparisons_;
    if (other.type() == v.type() && longContent(other) == content) {
      canonical = it->second;
      break;
    }
  }
  if (canonical == v.identity()) canonical_.emplace(h, canonical);
  return longNodes_.emplace(v.identity(), LongNode{v, h, canonical}).first->second;
}

bool DictKeys::equal(const Value& a, const Value& b) {
  ++comparisons_;
  if (a.type() != b.type()) return false;
  if (a.identity() == b.identity() && a.identity()) return true;
  if (a.isBytes()) {
    const Bytes& x = a.asBytes();
    const Bytes& y = b.asBytes();
    if (x.size() != y.size()) return false;
    // Identity was checked above, so two distinct nodes of this length are known to hold different
    // text.
    if (x.size() <= uniqueLength_) return false;  // one node per content
    if (x.size() <= kShortContent) return x == y;
    return longNode(a).canonical == longNode(b).canonical;
  }
  if (a.isBigInt()) {
    // Short integers compare directly. The canonical address decides only when both are long; a
    // long one against a short one falls to operator==.
    if (!isLongNode(a) || !isLongNode(b)) return a == b;  // short: bounded work
    return longNode(a).canonical == longNode(b).canonical;
  }
  if (a.isTuple()) {
    if (a.identity() == b.identity()) return true;
    const Tuple& x = a.asTuple();
    const Tuple& y = b.asTuple();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (!equal(x[i], y[i])) return false;
    return true;
  }
  return a == b;
}

uint64_t DictKeys::hash(const Value& v) {
  // The type byte sits at offset 0 and an 8-byte payload at offset 8, with the rest zero, so Bool
  // true and Int 1 hash differently although both store 1.
  unsigned char buf[16] = {static_cast<unsigned char>(v.type())};
  switch (v.type()) {
    case Value::Type::None:
      return sip(buf, 1);
    case Value::Type::Bool:
    case Value::Type::Int: {
      const int64_t i = v.asInt();
      std::memcpy(buf + 8, &i, 8);
      return sip(buf, 16);
    }
    case Value::Type::Real: {
      double d = v.asReal();
      if (std::isnan(d)) d = std::nan("");  // every NaN equals every other NaN
      if (d == 0.0) d = 0.0;                // and -0.0 equals 0.0
      std::memcpy(buf + 8, &d, 8);
      return sip(buf, 16);
    }
    case Value::Type::Bytes:
    case Value::Type::BigInt: {
      if (isLongNode(v)) return longNode(v).hash;
      const std::string& content = longContent(v);
      return sip(content.data(), content.size()) ^ static_cast<uint64_t>(v.type());
    }
    case Value::Type::Tuple: {
      const Tuple& items = v.asTuple();
      PoolVector<uint64_t> hashes;
      hashes.reserve(items.size() + 1);
      hashes.push_back(0x7475706c65ull ^ items.size());
      for (const Value& item : items) hashes.push_back(hash(item));
      return sip(hashes.data(), hashes.size() * sizeof(uint64_t));
    }
    case Value::Type::List:
    case Value::Type::Dict:
      break;
  }
  return 0;  // not hashable: refused before it gets here
}

void DictKeys::insertSlot(Index& index, uint64_t h, uint32_t position) {
  const size_t mask = index.slots.size() - 1;
  // This is linear probing; the table is kept more than half empty, so the loop reaches a free
  // slot.
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    if (index.slots[i] == 0) {
      index.slots[i] = position + 1;
      return;
    }
  }
}

DictKeys::Index& DictKeys::indexFor(const Value& dict) {
  const void* address = dict.identity();
  // A one-entry cache, so that repeated sets on the same dictionary skip the map lookup.
  if (address == lastDict_) return *lastIndex_;
  auto found = indexes_.find(address);
  if (found == indexes_.end()) {
    if (!seeded_) {
      std::random_device random;
      k0_ = (uint64_t{random()} << 32) ^ random();
      k1_ = (uint64_t{random()} << 32) ^ random();
      seeded_ = true;
    }
    found = indexes_.emplace(address, Index{dict, {}, {}}).first;
    Index& index = found->second;
    const Dict::Entries& entries = dict.asDict().entries();
    // There are at least 64 slots, doubled until they reach twice the entry count plus two; 40
    // entries need 82, giving 128 slots.
    size_t slots = 64;
    while (slots < entries.size() * 2 + 2) slots *= 2;
    index.slots.assign(slots, 0);
    index.hashes.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      index.hashes.push_back(hash(entries[i].first));
      insertSlot(index, index.hashes.back(), static_cast<uint32_t>(i));
    }
  }
  lastDict_ = address;
  lastIndex_ = &found->second;
  return found->second;
}

void DictKeys::set(const Value& dict, Value&& key, Value&& value) {
  Dict::Entries& entries = dict.asDict().entries();
  // A dictionary that has been indexed once keeps using its index even when it is small.
  const bool indexed =
      dict.identity() == lastDict_ || (!indexes_.empty() && indexes_.count(dict.identity()) != 0);
  if (!indexed && entries.size() < kScanLimit) {
    // Short byte keys are decided by identity alone, skipping equal and its comparison count.
    if (key.isBytes() && key.asBytes().size() <= uniqueLength_) {
      // Record keys: the same text is the same node.
      const void* id = key.identity();
      for (auto& e : entries) {
        if (e.first.identity() == id) {
          e.second = std::move(value);
          return;
        }
      }
      entries.emplace_back(std::move(key), std::move(value));
      return;
    }
    for (auto& e : entries) {
      if (equal(e.first, key)) {
        e.second = std::move(value);
        return;
      }
    }
    entries.emplace_back(std::move(key), std::move(value));
    return;
  }
  Index& index = indexFor(dict);
  const uint64_t h = hash(key);
  const size_t mask = index.slots.size() - 1;
  // Probes from h until a free slot is found. The stored hash is checked before equal, so most
  // collisions cost no key comparison.
  for (size_t i = h & mask; index.slots[i] != 0; i = (i + 1) & mask) {
    const uint32_t position = index.slots[i] - 1;
    if (index.hashes[position] == h && equal(entries[position].first, key)) {
      entries[position].second = std::move(value);
      return;
    }
  }
  // Slots store position + 1 in 32 bits, so the number of entries is capped there.
  if (entries.size() >= UINT32_MAX) throw MemoryBudgetExceeded();
  entries.emplace_back(std::move(key), std::move(value));
  index.hashes.push_back(h);
  // Keeps the slots more than half free. With 64 slots, the 32nd entry gives (32 + 1) * 2 = 66 >
  // 64, so the table doubles to 128 and is refilled from the stored hashes without hashing any key
  // again.
  if ((entries.size() + 1) * 2 > index.slots.size()) {
    index.slots.assign(index.slots.size() * 2, 0);
    for (size_t i = 0; i < index.hashes.size(); ++i)
      insertSlot(index, index.hashes[i], static_cast<uint32_t>(i));
  } else {
    insertSlot(index, h, static_cast<uint32_t>(entries.size() - 1));
  }
}

}  // namespace qorl
