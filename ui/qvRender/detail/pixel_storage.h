// Pixel memory shared between bitmaps, their subsets and images.
#pragma once

#include <cstddef>
#include <memory>

namespace qvr::detail {

class PixelStorage {
 public:
  using ReleaseProc = void (*)(void* pixels, void* context);

  // Zero-filled heap memory owned by the storage; null when it cannot be had.
  static std::shared_ptr<PixelStorage> Allocate(size_t bytes);
  // The caller's memory; the callback (if any) runs once, when the storage goes.
  static std::shared_ptr<PixelStorage> Wrap(void* pixels, ReleaseProc release, void* context);

  ~PixelStorage();
  PixelStorage(const PixelStorage&) = delete;
  PixelStorage& operator=(const PixelStorage&) = delete;

  void* addr() const { return addr_; }
  bool immutable() const { return immutable_; }
  void setImmutable() { immutable_ = true; }

 private:
  PixelStorage() = default;
  void* addr_ = nullptr;
  bool owned_ = false;
  ReleaseProc release_ = nullptr;
  void* context_ = nullptr;
  bool immutable_ = false;
};

}  // namespace qvr::detail
