/*
 * Holds one rule throughout: data_ is null exactly when size_ is 0. Each path that gives up a
 * block resets both fields, and a move empties its source, so a block has a single owner to free
 * it.
 */
#include "ime/base/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace pavoke::ime {

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  // Without this test a self-move would free the block it is meant to keep.
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void* ByteBuffer::Allocate(int32_t size) {
  if (size <= 0) return nullptr;
  if (data_ != nullptr && size == size_) {
    std::memset(data_, 0, static_cast<size_t>(size));
    return data_;
  }
  Free();
  data_ = std::calloc(static_cast<size_t>(size), 1);
  size_ = data_ != nullptr ? size : 0;
  return data_;
}

void ByteBuffer::Assign(const void* data, int32_t count) {
  if (data == nullptr || count <= 0) {
    Free();
    return;
  }
  // A failed allocation has already left the buffer empty.
  if (void* block = Allocate(count)) std::memcpy(block, data, static_cast<size_t>(count));
}

void ByteBuffer::Free() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace pavoke::ime
