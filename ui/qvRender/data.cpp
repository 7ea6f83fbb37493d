/*
 * Keeps bytes in a shared block and wraps that block in the data object callers use. MakeWithProc
 * borrows the caller's memory and MakeWithCopy makes its own copy; the block's destructor runs the
 * callback or frees the copy once the last owner is gone.
 */
#include "ui/qvRender/data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qvr {

namespace detail {

std::shared_ptr<DataBytes> DataBytes::MakeWithProc(const void* ptr, size_t size, ReleaseProc proc,
                                                   void* context) {
  std::shared_ptr<DataBytes> d(new DataBytes());
  d->ptr_ = ptr;
  d->size_ = size;
  d->proc_ = proc;
  d->context_ = context;
  return d;
}

std::shared_ptr<DataBytes> DataBytes::MakeWithCopy(const void* ptr, size_t size) {
  // Asks for one byte when size is 0, since malloc(0) may return null and would pass for a lack of
  // memory.
  void* copy = std::malloc(size ? size : 1);
  if (!copy) return nullptr;
  if (size) std::memcpy(copy, ptr, size);
  std::shared_ptr<DataBytes> d(new DataBytes());
  d->ptr_ = copy;
  d->size_ = size;
  d->owned_ = true;
  return d;
}

DataBytes::~DataBytes() {
  if (proc_) proc_(ptr_, context_);
  if (owned_) std::free(const_cast<void*>(ptr_));
}

}  // namespace detail

std::shared_ptr<Data> DataImpl_Sk::Make(std::shared_ptr<detail::DataBytes> bytes) {
  if (!bytes) return nullptr;
  return std::make_shared<DataImpl_Sk>(std::move(bytes));
}

size_t DataImpl_Sk::copyRange(size_t offset, size_t length, void* buffer) const {
  if (!bytes_ || offset >= bytes_->size()) return 0;
  // With 10 bytes, offset 6 and length 8 give 4. Subtracting avoids the overflow that offset +
  // length could cause.
  const size_t n = std::min(length, bytes_->size() - offset);
  if (buffer && n) std::memcpy(buffer, static_cast<const char*>(bytes_->data()) + offset, n);
  return n;
}

bool DataImpl_Sk::equals(const Data* other) const {
  if (!bytes_) return false;
  if (!other) return true;
  if (other->size() != size()) return false;
  return size() == 0 || std::memcmp(other->data(), data(), size()) == 0;
}

}  // namespace qvr
