// A plain view of pixels; it owns nothing.
#pragma once

#include <cstdint>

#include "ui/qvRender/qvr_types.h"

namespace qvr {

// Row y starts at addr + y * rowBytes; the stride is kept apart from info because rows may be
// padded. The pixels must outlive the view.
class Pixmap {
 public:
  Pixmap() = default;
  Pixmap(const ImageInfo& info, void* addr, uint64_t rowBytes)
      : addr_(addr), rowBytes_(rowBytes), info_(info) {}
  virtual ~Pixmap() = default;

  void* addr() const { return addr_; }
  uint64_t rowBytes() const { return rowBytes_; }
  const ImageInfo& info() const { return info_; }

 private:
  void* addr_ = nullptr;
  uint64_t rowBytes_ = 0;
  ImageInfo info_;
};

}  // namespace qvr
