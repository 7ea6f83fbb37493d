// Decoding of encoded image files (PNG, JPEG, WebP, GIF's first frame) into premultiplied
// BGRA, and the size caps every size read from a file or a document passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ui/qvRender/detail/raster_image.h"

namespace qvr::detail {

enum class EncodedFormat { kPng, kJpeg, kWebp, kGif };

struct EncodedHeader {
  EncodedFormat format = EncodedFormat::kPng;
  int32_t width = 0, height = 0;
  bool opaque = false;
};

// True when a width x height image of 32-bit pixels is within the build's caps (a side and
// the pixel bytes); non-positive sizes are refused too.
bool WithinImageCaps(int64_t width, int64_t height);

// Recognises the format and reads the size; false for bytes no codec takes, a malformed
// header or a size over the caps.
bool ReadEncodedHeader(const uint8_t* bytes, size_t size, EncodedHeader* out);

// Decodes the whole image as premultiplied BGRA (alpha type opaque for opaque files); null
// on any error in the body or when memory runs out. Never reads outside the bytes.
std::shared_ptr<const RasterImage> DecodeEncoded(const uint8_t* bytes, size_t size,
                                                 const EncodedHeader& header);

// Per-format halves of the two above.
bool PngHeader(const uint8_t* bytes, size_t size, EncodedHeader* out);
bool JpegHeader(const uint8_t* bytes, size_t size, EncodedHeader* out);
bool WebpHeader(const uint8_t* bytes, size_t size, EncodedHeader* out);
bool GifHeader(const uint8_t* bytes, size_t size, EncodedHeader* out);
// Each fills the zero-initialised width x height BGRA pixels; false on failure.
bool PngDecode(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px);
bool JpegDecode(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px);
bool WebpDecode(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px);
bool GifDecode(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px);
// PNG as straight (not premultiplied) BGRA, for callers that premultiply in their own way.
bool PngDecodeStraight(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px);

}  // namespace qvr::detail
