// An immutable, shared byte buffer.
#pragma once

#include <cstddef>
#include <memory>

namespace qvr {

namespace detail {

// The bytes behind a data object: the caller's memory with a release callback, or a copy.
class DataBytes {
 public:
  using ReleaseProc = void (*)(const void* ptr, void* context);
  static std::shared_ptr<DataBytes> MakeWithProc(const void* ptr, size_t size, ReleaseProc proc,
                                                 void* context);
  static std::shared_ptr<DataBytes> MakeWithCopy(const void* ptr, size_t size);
  ~DataBytes();
  const void* data() const { return ptr_; }
  size_t size() const { return size_; }

 private:
  DataBytes() = default;
  const void* ptr_ = nullptr;
  size_t size_ = 0;
  ReleaseProc proc_ = nullptr;
  void* context_ = nullptr;
  bool owned_ = false;
};

}  // namespace detail

class Data {
 public:
  virtual ~Data() = default;
  virtual size_t size() const = 0;
  virtual bool isEmpty() const = 0;
  virtual const void* data() const = 0;
  virtual void* writableData() = 0;
  // Up to length bytes from offset; none when offset is at or past the end.
  virtual size_t copyRange(size_t offset, size_t length, void* buffer) const = 0;
  // False without bytes; true for a null other; else equal size and bytes.
  virtual bool equals(const Data* other) const = 0;
};

class DataImpl_Sk : public Data {
 public:
  explicit DataImpl_Sk(std::shared_ptr<detail::DataBytes> bytes) : bytes_(std::move(bytes)) {}
  // Empty for a null reference.
  static std::shared_ptr<Data> Make(std::shared_ptr<detail::DataBytes> bytes);

  size_t size() const override { return bytes_ ? bytes_->size() : 0; }
  bool isEmpty() const override { return size() == 0; }
  const void* data() const override { return bytes_ ? bytes_->data() : nullptr; }
  void* writableData() override { return const_cast<void*>(data()); }
  size_t copyRange(size_t offset, size_t length, void* buffer) const override;
  bool equals(const Data* other) const override;

 private:
  std::shared_ptr<detail::DataBytes> bytes_;
};

}  // namespace qvr
