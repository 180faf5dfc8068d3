// A malloc'd block with a length, owned by whoever holds it. Entry buffers are
// plain heap blocks so that a script buffer can grow in place with realloc.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace qorl {

class HeapBuffer {
 public:
  HeapBuffer() = default;
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  ~HeapBuffer() { std::free(data_); }

  // A fresh block of capacity bytes; false when memory is short.
  bool allocate(std::size_t capacity) {
    reset();
    data_ = static_cast<unsigned char*>(std::malloc(capacity == 0 ? 1 : capacity));
    return data_ != nullptr;
  }
  // Grows the block to capacity bytes, keeping its content; on failure the
  // block is left as it was.
  bool grow(std::size_t capacity) {
    void* grown = std::realloc(data_, capacity == 0 ? 1 : capacity);
    if (grown == nullptr) return false;
    data_ = static_cast<unsigned char*>(grown);
    return true;
  }
  void reset() {
    std::free(data_);
    data_ = nullptr;
    length = 0;
  }

  unsigned char* data() { return data_; }
  const unsigned char* data() const { return data_; }
  std::size_t length = 0;

 private:
  unsigned char* data_ = nullptr;
};

}  // namespace qorl
