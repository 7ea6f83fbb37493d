/*
 * Recognises an encoded image by its leading bytes, reads its size and decodes it into a new BGRA
 * raster image. ReadEncodedHeader comes first, and its header tells DecodeEncoded which decoder to
 * run and how much memory to allocate. Both apply the same size caps.
 */
#include "ui/qvRender/detail/codec.h"

#include <cstring>

#include "generated/settings.h"
#include "ui/qvRender/detail/jpeg_io.h"

namespace qvr::detail {

bool WithinImageCaps(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return false;
  const int64_t side = pavoke::settings::kImageMaxSide;
  if (width > side || height > side) return false;
  // Four bytes per pixel: 100 x 50 counts as 20000.
  return uint64_t(width) * uint64_t(height) * 4 <= pavoke::settings::kImageMaxPixelBytes;
}

bool JpegHeader(const uint8_t* bytes, size_t size, EncodedHeader* out) {
  if (!JpegReadSize(bytes, size, &out->width, &out->height)) return false;
  out->format = EncodedFormat::kJpeg;
  // JPEG stores no alpha channel.
  out->opaque = true;
  return true;
}

bool JpegDecode(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px) {
  return JpegDecodeBgra(bytes, size, h.width, h.height, px);
}

bool ReadEncodedHeader(const uint8_t* bytes, size_t size, EncodedHeader* out) {
  // The WebP test reads bytes 8 to 11, so 12 is the least that can be examined.
  if (!bytes || size < 12) return false;
  EncodedHeader h;
  bool ok = false;
  if (std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) {
    ok = PngHeader(bytes, size, &h);
  } else if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    ok = JpegHeader(bytes, size, &h);
  } else if (std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0) {
    ok = WebpHeader(bytes, size, &h);
  } else if (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0) {
    ok = GifHeader(bytes, size, &h);
  }
  // The header is built in a local, so a failure leaves the caller's copy untouched.
  if (!ok || !WithinImageCaps(h.width, h.height)) return false;
  *out = h;
  return true;
}

std::shared_ptr<const RasterImage> DecodeEncoded(const uint8_t* bytes, size_t size,
                                                 const EncodedHeader& h) {
  // Checked again because the header comes from the caller and sets the allocation size.
  if (!WithinImageCaps(h.width, h.height)) return nullptr;
  const size_t row = size_t(h.width) * 4;
  auto storage = PixelStorage::Allocate(row * size_t(h.height));
  if (!storage) return nullptr;
  auto* px = static_cast<uint8_t*>(storage->addr());
  bool ok = false;
  switch (h.format) {
    case EncodedFormat::kPng:
      ok = PngDecode(bytes, size, h, px);
      break;
    case EncodedFormat::kJpeg:
      ok = JpegDecode(bytes, size, h, px);
      break;
    case EncodedFormat::kWebp:
      ok = WebpDecode(bytes, size, h, px);
      break;
    case EncodedFormat::kGif:
      ok = GifDecode(bytes, size, h, px);
      break;
  }
  // Dropping the storage here also discards partly decoded pixels.
  if (!ok) return nullptr;
  storage->setImmutable();
  auto img = std::make_shared<RasterImage>();
  img->info = {h.width, h.height, kBGRA_8888_ColorType,
               h.opaque ? kOpaque_AlphaType : kPremul_AlphaType};
  img->rowBytes = row;
  // Points into the storage, which the image holds on to so that the address stays valid.
  img->pixels = px;
  img->storage = std::move(storage);
  return img;
}

}  // namespace qvr::detail
