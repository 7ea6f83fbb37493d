// The immutable pixels behind an image object.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/qvRender/detail/pixel_storage.h"
#include "ui/qvRender/qvr_types.h"

namespace qvr::detail {

struct RasterImage {
  ImageInfo info;
  size_t rowBytes = 0;
  const uint8_t* pixels = nullptr;
  // Keeps the pixels alive (shared with an immutable bitmap, or a private copy).
  std::shared_ptr<PixelStorage> storage;

  // A copy of the pixels, or a share of them when the storage is immutable.
  static std::shared_ptr<const RasterImage> Make(const ImageInfo& info, const void* pixels,
                                                 size_t rowBytes,
                                                 const std::shared_ptr<PixelStorage>& storage);
  const uint8_t* row(int y) const { return pixels + size_t(y) * rowBytes; }
};

}  // namespace qvr::detail
