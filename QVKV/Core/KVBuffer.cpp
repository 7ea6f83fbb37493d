/*
 * Implements allocation, copying and moving for a buffer whose data() picks the view, then the
 * heap block, then the inline array. Up to 16 bytes need no allocation. A view must not outlive
 * the memory it points to.
 */
#include "QVKV/Core/KVBuffer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pavoke::qvkv {

HeapBlock allocateBlock(size_t length) {
  errno = 0;
  // malloc(0) may return null, which would look like a failure.
  HeapBlock block(static_cast<uint8_t*>(malloc(length == 0 ? 1 : length)));
  if (!block) throw std::runtime_error(strerror(errno ? errno : ENOMEM));
  return block;
}

KVBuffer::KVBuffer(size_t length) : m_length(length) {
  if (length > kInlineCapacity) m_heap = allocateBlock(length);
}

KVBuffer::KVBuffer(const void* data, size_t length, Mode mode) : m_length(length) {
  if (mode == Mode::kView) {
    m_view = static_cast<uint8_t*>(const_cast<void*>(data));
    return;
  }
  if (length > kInlineCapacity) m_heap = allocateBlock(length);
  if (length > 0) memcpy(this->data(), data, length);
}

KVBuffer::KVBuffer(KVBuffer&& other) noexcept { *this = std::move(other); }

KVBuffer& KVBuffer::operator=(KVBuffer&& other) noexcept {
  if (this != &other) {
    m_view = other.m_view;
    m_heap = std::move(other.m_heap);
    m_length = other.m_length;
    // Inline bytes live in the object itself, so pointers to them do not follow a move.
    memcpy(m_inline, other.m_inline, kInlineCapacity);
    other.m_view = nullptr;
    other.m_length = 0;
  }
  return *this;
}

HeapBlock KVBuffer::releaseHeap() {
  HeapBlock block = std::move(m_heap);
  // Inline and view buffers keep their length and bytes.
  if (block) m_length = 0;
  return block;
}

}  // namespace pavoke::qvkv
