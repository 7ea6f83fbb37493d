// Any bytes as an encoded image: what decodes is read back, re-encoded and oriented; the
// EXIF reader takes the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/qvRender/data.h"
#include "ui/qvRender/exif_orientation.h"
#include "ui/qvRender/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int origin = qvr::ReadExifOrientation(data, size);
  auto bytes = qvr::DataImpl_Sk::Make(qvr::detail::DataBytes::MakeWithCopy(data, size));
  auto image = qvr::Image::MakeFromEncoded(bytes);
  if (!image) return 0;
  // Keep the work per input small: large (but allowed) sizes are only decoded.
  auto raster = image->makeRasterImage();
  if (!raster || int64_t(raster->width()) * raster->height() > 256 * 256) return 0;
  std::vector<uint32_t> px(size_t(raster->width()) * raster->height());
  raster->readPixels(
      {raster->width(), raster->height(), qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType},
      px.data(), size_t(raster->width()) * 4, 0, 0, qvr::CachingHint::kAllow);
  auto png = raster->encodePNG();
  if (png && !qvr::Image::MakeFromEncoded(png)) return 1;
  auto oriented = raster->applyOrigin(origin);
  return oriented ? 0 : 1;
}
