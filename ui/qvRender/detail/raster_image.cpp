/*
 * Builds an image whose pixels no longer follow a mutable source, by sharing storage already
 * marked immutable and copying everything else.
 */
#include "ui/qvRender/detail/raster_image.h"

#include <cstring>

namespace qvr::detail {

std::shared_ptr<const RasterImage> RasterImage::Make(const ImageInfo& info, const void* pixels,
                                                     size_t rowBytes,
                                                     const std::shared_ptr<PixelStorage>& storage) {
  const int bpp = BytesPerPixel(info.colorType);
  if (!pixels || info.width <= 0 || info.height <= 0 || bpp == 0) return nullptr;
  auto img = std::make_shared<RasterImage>();
  img->info = info;
  // Null storage also takes the copying path, since nothing would then keep the caller's pixels
  // alive.
  if (storage && storage->immutable()) {
    img->rowBytes = rowBytes;
    img->pixels = static_cast<const uint8_t*>(pixels);
    img->storage = storage;
    return img;
  }
  const size_t row = size_t(info.width) * bpp;
  img->storage = PixelStorage::Allocate(row * info.height);
  if (!img->storage) return nullptr;
  auto* dst = static_cast<uint8_t*>(img->storage->addr());
  for (int y = 0; y < info.height; ++y) {
    // Copies only the visible bytes of each row: three 4-byte pixels take 12 bytes even if the
    // source rows are 16 apart.
    std::memcpy(dst + row * y, static_cast<const uint8_t*>(pixels) + rowBytes * y, row);
  }
  img->storage->setImmutable();
  img->rowBytes = row;
  img->pixels = dst;
  return img;
}

}  // namespace qvr::detail
