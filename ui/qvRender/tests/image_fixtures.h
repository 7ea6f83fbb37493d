// Encoded image fixtures made in the tests by writers independent of the drawing layer
// (stb's writers, libwebp's and giflib's encoders), and small helpers to read images back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "testing/pixel_probe.h"
#include "ui/qvRender/data.h"
#include "ui/qvRender/image.h"

namespace qvr::testing {

using Bytes = std::vector<uint8_t>;
// Unpremultiplied 0xAARRGGBB of pixel (x, y).
using ColorFn = std::function<uint32_t(int x, int y)>;

Bytes PngOf(int w, int h, const ColorFn& color);
Bytes JpegOf(int w, int h, const ColorFn& color, int quality = 95);
Bytes WebpLosslessOf(int w, int h, const ColorFn& color);
// Four-colour palette; pixels whose colour has alpha 0 use the transparent index.
Bytes GifOf(int w, int h, const ColorFn& color);
// The JPEG with an APP1 EXIF segment carrying the orientation, right after its SOI.
Bytes WithExifOrientation(const Bytes& jpeg, int orientation, bool bigEndian);

std::shared_ptr<Data> DataOf(const Bytes& bytes);
Image::Ptr Decode(const Bytes& bytes);
// An image of premultiplied BGRA pixels made from a bitmap.
Image::Ptr RasterOf(int w, int h, const ColorFn& color);

// The image read back as premultiplied BGRA (empty on failure), for pixel probes.
struct ReadBack {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  pavoke::testing::PixelView view() const { return {px.data(), w, h, size_t(w) * 4}; }
};
ReadBack Read(const Image::Ptr& image);

uint32_t Premul(uint32_t argb);

}  // namespace qvr::testing
