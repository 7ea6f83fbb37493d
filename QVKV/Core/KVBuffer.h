// A byte buffer that is inline (up to 16 bytes), owns a heap block, or views memory it does
// not own. Movable, not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace pavoke::qvkv {

struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};
using HeapBlock = std::unique_ptr<uint8_t[], FreeDeleter>;

// Allocates `length` bytes; a failure throws std::runtime_error with the C library's text.
HeapBlock allocateBlock(size_t length);

class KVBuffer {
 public:
  static constexpr size_t kInlineCapacity = 16;
  enum class Mode { kView, kCopy };

  KVBuffer() = default;
  // `length` bytes, uninitialised: inline up to 16 bytes, owned above.
  explicit KVBuffer(size_t length);
  KVBuffer(const void* data, size_t length, Mode mode);
  KVBuffer(KVBuffer&& other) noexcept;
  KVBuffer& operator=(KVBuffer&& other) noexcept;
  KVBuffer(const KVBuffer&) = delete;
  KVBuffer& operator=(const KVBuffer&) = delete;

  uint8_t* data() { return m_view ? m_view : m_heap ? m_heap.get() : m_inline; }
  const uint8_t* data() const { return m_view ? m_view : m_heap ? m_heap.get() : m_inline; }
  size_t length() const { return m_length; }
  bool isInline() const { return !m_view && !m_heap; }
  // Hands over the owned heap block (null for inline and view buffers); the buffer is empty
  // afterwards.
  HeapBlock releaseHeap();

 private:
  uint8_t* m_view = nullptr;
  HeapBlock m_heap;
  size_t m_length = 0;
  uint8_t m_inline[kInlineCapacity] = {};
};

}  // namespace pavoke::qvkv
