// Setting dictionary entries while a stream is read, in time linear in the
// stream's size whatever its keys.
//
// Small dictionaries (records) are scanned; larger ones get an index keyed
// by a hash seeded at random for each read (SipHash), so that no stream can
// be crafted whose keys collide. Long byte strings and long integers are
// hashed once per node and compared through one canonical node per content,
// so a long key fetched from the memo again and again costs the same as a
// short one. Keys compare as Value::operator== does (1, 1.0 and true are
// three keys), and an existing key keeps its position when its value is
// replaced.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/node_pool.h"
#include "model/value.h"

namespace qorl {

class DictKeys {
 public:
  DictKeys();

  // Stores `value` under `key` in the dictionary `dict` (a dictionary
  // value). The dictionary must not be changed by anyone else meanwhile.
  void set(const Value& dict, Value&& key, Value&& value);

  // Python refuses mutable keys; so does the reader.
  static bool hashable(const Value& key);

  // Byte strings of at most `length` bytes are known to be one node per
  // content (the reader shares them), so that identity decides their
  // equality; 0 when that no longer holds.
  void setUniqueStringLength(size_t length) { uniqueLength_ = length; }

  // Key comparisons done so far (for tests of the cost of crafted keys).
  uint64_t comparisons() const { return comparisons_; }

 private:
  template <class T>
  using PoolVector = std::vector<T, PoolAllocator<T>>;
  template <class K, class V>
  using PoolMap =
      std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, PoolAllocator<std::pair<const K, V>>>;

  struct Index {
    Value keepAlive;              // indexes are found by address: keep it unique
    PoolVector<uint64_t> hashes;  // per entry
    PoolVector<uint32_t> slots;   // open addressing: entry position + 1, 0 when free
  };
  struct LongNode {
    Value keepAlive;
    uint64_t hash;
    const void* canonical;
  };

  bool equal(const Value& a, const Value& b);
  uint64_t hash(const Value& v);
  const LongNode& longNode(const Value& v);
  uint64_t sip(const void* data, size_t size) const;
  Index& indexFor(const Value& dict);
  void insertSlot(Index& index, uint64_t h, uint32_t position);

  uint64_t k0_ = 0, k1_ = 0;
  bool seeded_ = false;
  uint64_t comparisons_ = 0;
  size_t uniqueLength_ = 0;
  PoolMap<const void*, Index> indexes_;
  const void* lastDict_ = nullptr;
  Index* lastIndex_ = nullptr;
  PoolMap<const void*, LongNode> longNodes_;
  std::unordered_multimap<uint64_t, const void*, std::hash<uint64_t>, std::equal_to<uint64_t>,
                          PoolAllocator<std::pair<const uint64_t, const void*>>>
      canonical_;
};

}  // namespace qorl
