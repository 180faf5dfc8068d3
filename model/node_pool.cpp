#include "model/node_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QORL_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QORL_POOL_BYPASS 1
#endif
#endif

namespace qorl {

namespace {

constexpr size_t kGrain = 8;                     // every block is a multiple of this
constexpr size_t kMaxSmall = 512;                // larger blocks go to the system allocator
constexpr size_t kClasses = kMaxSmall / kGrain;  // class i holds blocks of (i + 1) * kGrain bytes
constexpr size_t kChunkSize = size_t{2} << 20;   // one huge page

struct FreeBlock {
  FreeBlock* next;
};

struct PoolState {
  FreeBlock* freeLists[kClasses] = {};
  char* bump = nullptr;  // unused rest of the newest chunk
  char* bumpEnd = nullptr;
  size_t chunkBytes = 0;
  size_t largeLive = 0;
  // The active budget: footprint at its start, limit, charged bytes.
  bool budgetActive = false;
  size_t budgetBase = 0;
  size_t budgetLimit = 0;
  size_t budgetCharged = 0;
};

PoolState& state() {
  static PoolState s;  // never destroyed: values may outlive static destructors
  return s;
}

size_t footprintOf(const PoolState& s) { return s.chunkBytes + s.largeLive; }

// Throws when taking `more` bytes would exceed the active budget.
void checkBudget(const PoolState& s, size_t more) {
  if (!s.budgetActive) return;
  const size_t now = footprintOf(s);
  const size_t grown = now > s.budgetBase ? now - s.budgetBase : 0;
  if (grown + s.budgetCharged + more > s.budgetLimit) throw MemoryBudgetExceeded();
}

#ifndef QORL_POOL_BYPASS
char* newChunk(PoolState& s) {
  checkBudget(s, kChunkSize);
  void* chunk = std::aligned_alloc(kChunkSize, kChunkSize);
  if (!chunk) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  ::madvise(chunk, kChunkSize, MADV_HUGEPAGE);  // a hint; ignored where unsupported
#endif
  s.chunkBytes += kChunkSize;
  return static_cast<char*>(chunk);
}
#endif

void* allocateLarge(PoolState& s, size_t bytes) {
  checkBudget(s, bytes);
  void* p = ::operator new(bytes);
  s.largeLive += bytes;
  return p;
}

}  // namespace

namespace pool {

void* allocate(size_t bytes) {
  PoolState& s = state();
  if (bytes == 0) bytes = 1;
#ifdef QORL_POOL_BYPASS
  return allocateLarge(s, bytes);
#else
  if (bytes > kMaxSmall) return allocateLarge(s, bytes);
  const size_t cls = (bytes - 1) / kGrain;
  if (FreeBlock* block = s.freeLists[cls]) {
    s.freeLists[cls] = block->next;
    return block;
  }
  const size_t size = (cls + 1) * kGrain;
  if (static_cast<size_t>(s.bumpEnd - s.bump) < size) {
    // The rest of the old chunk goes to the free lists, largest classes first.
    while (s.bumpEnd - s.bump >= static_cast<ptrdiff_t>(kGrain)) {
      const size_t rest = std::min(static_cast<size_t>(s.bumpEnd - s.bump), kMaxSmall);
      const size_t restClass = rest / kGrain - 1;
      auto* block = reinterpret_cast<FreeBlock*>(s.bump);
      block->next = s.freeLists[restClass];
      s.freeLists[restClass] = block;
      s.bump += (restClass + 1) * kGrain;
    }
    s.bump = newChunk(s);
    s.bumpEnd = s.bump + kChunkSize;
  }
  void* p = s.bump;
  s.bump += size;
  return p;
#endif
}

void deallocate(void* p, size_t bytes) noexcept {
  if (!p) return;
  PoolState& s = state();
  if (bytes == 0) bytes = 1;
#ifndef QORL_POOL_BYPASS
  if (bytes <= kMaxSmall) {
    const size_t cls = (bytes - 1) / kGrain;
    auto* block = static_cast<FreeBlock*>(p);
    block->next = s.freeLists[cls];
    s.freeLists[cls] = block;
    return;
  }
#endif
  s.largeLive -= bytes;
  ::operator delete(p);
}

size_t footprint() { return footprintOf(state()); }

}  // namespace pool

MemoryBudget::MemoryBudget(size_t limit) : limit_(limit) {
  PoolState& s = state();
  s.budgetActive = true;
  s.budgetBase = footprintOf(s);
  s.budgetLimit = limit;
  s.budgetCharged = 0;
}

MemoryBudget::~MemoryBudget() { state().budgetActive = false; }

void MemoryBudget::charge(size_t bytes) {
  PoolState& s = state();
  checkBudget(s, bytes);
  s.budgetCharged += bytes;
}

size_t MemoryBudget::used() const {
  const PoolState& s = state();
  const size_t now = footprintOf(s);
  return (now > s.budgetBase ? now - s.budgetBase : 0) + s.budgetCharged;
}

}  // namespace qorl
