// Memory for the document's values: every container node and every list,
// tuple and dictionary buffer comes from one pool of size classes carved
// out of large chunks (backed by huge pages where the system offers them),
// so that a document of millions of records costs few system allocations
// and few page faults. Blocks freed go back to their size class and are
// reused; chunks are kept for the next document.
//
// The pool is not locked: values belong to the thread that uses the
// document (the GUI thread, or the interpreter's thread under its lock).
// Sanitizer builds hand every block to the system allocator instead, so
// that out-of-bounds and use-after-free errors are still caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace qorl {

namespace pool {

void* allocate(size_t bytes);
void deallocate(void* p, size_t bytes) noexcept;

// Bytes the pool holds from the system: its chunks plus the live blocks too
// large for a size class.
size_t footprint();

}  // namespace pool

// Thrown by an allocation that would take the pool beyond an active
// MemoryBudget.
struct MemoryBudgetExceeded : std::bad_alloc {
  const char* what() const noexcept override { return "memory budget exceeded"; }
};

// While a budget lives, the pool's footprint may grow by at most `limit`
// bytes (plus what charge() adds for memory taken elsewhere); an allocation
// beyond that throws MemoryBudgetExceeded. One budget at a time.
class MemoryBudget {
 public:
  explicit MemoryBudget(size_t limit);
  ~MemoryBudget();
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Counts `bytes` allocated outside the pool (byte strings); throws when
  // that takes the total beyond the limit.
  void charge(size_t bytes);
  size_t used() const;
  size_t limit() const { return limit_; }

 private:
  size_t limit_;
};

// std::allocator-compatible allocator over the pool.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(pool::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { pool::deallocate(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const PoolAllocator<U>&) const noexcept {
    return false;
  }
};

}  // namespace qorl
