// A zero-filled block on the C heap with its size.
#pragma once

#include <cstdint>

namespace pavoke::ime {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer() { Free(); }
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // A size of 0 or less returns null and changes nothing. The current size with a block
  // present zero-fills that block. Otherwise the old block is freed and a new zeroed one is
  // taken; a failed allocation leaves the buffer empty and returns null.
  void* Allocate(int32_t size);
  // Copies `count` bytes of `data` into a block of its own; null data or a count of 0 or less
  // frees the block instead.
  void Assign(const void* data, int32_t count);
  void Free();

  void* data() const { return data_; }
  int32_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  int32_t size_ = 0;
};

}  // namespace pavoke::ime
