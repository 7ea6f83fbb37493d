// Encoders of the image operations: PNG, JPEG, WebP and the single-image icon around PNG.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/qvRender/detail/raster_image.h"

namespace qvr::detail {

// Each returns false (and leaves out unspecified) when the pixels cannot be converted or the
// encoder fails.
bool EncodePng(const RasterImage& img, std::vector<uint8_t>* out);
// Quality 0..100; alpha is ignored (the premultiplied colour is written).
bool EncodeJpeg(const RasterImage& img, int quality, std::vector<uint8_t>* out);
// Quality 100 selects lossless compression.
bool EncodeWebp(const RasterImage& img, int quality, std::vector<uint8_t>* out);
// A 22-byte icon directory with one entry, then the PNG.
bool EncodeIco(const RasterImage& img, std::vector<uint8_t>* out);

}  // namespace qvr::detail
