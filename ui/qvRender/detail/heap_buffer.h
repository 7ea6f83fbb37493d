// Buffers sized by an image or a surface. Their allocation may fail without throwing: the
// caller then decodes or draws nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace qvr::detail {

template <typename T>
class HeapBuffer {
 public:
  HeapBuffer() = default;
  explicit HeapBuffer(size_t count) { allocate(count); }

  // Value-initialised (zeros for numbers); false, and empty, when the memory cannot be had.
  bool allocate(size_t count) {
    data_.reset(count ? new (std::nothrow) T[count]() : nullptr);
    size_ = data_ ? count : 0;
    return size_ == count;
  }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
};

}  // namespace qvr::detail
