// Any bytes as an image file of the GDI path (the first two bytes pick the request: scaling,
// a small target size, premultiplying before the resize, a mask), decoded to pixels; files
// of over a million pixels are left out.
#include <cstddef>
#include <cstdint>

#include "ui/qvRender/gdi/gdi_image_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  UiLib::GdiImageRequest request;
  request.scale = data[0] & 1;
  request.premultiplyBeforeResize = data[0] & 2;
  request.width = data[1] & 0x3F;
  request.height = data[1] >> 2 & 0x3F;
  if (data[0] & 4) request.windowScale = 0.25f + (data[0] >> 3) / 8.0f;
  request.mask = data[0] & 0x80 ? 0xFF000000 : 0;
  // Images of millions of pixels are within the caps but cost the instrumented decoder
  // seconds each: the fuzzer looks at the smaller ones.
  int w = 0, h = 0;
  if (UiLib::ReadGdiImageSize(data + 2, size - 2, &w, &h) && int64_t{w} * h > (1 << 20)) return 0;
  UiLib::GdiImagePixels out;
  if (!UiLib::DecodeGdiImagePixels(data + 2, size - 2, request, &out)) return 0;
  // Every pixel is there and a valid premultiplied colour.
  if (out.bgra.size() != size_t(out.width) * out.height) __builtin_trap();
  for (size_t i = 0; i < out.bgra.size(); ++i) {
    const uint32_t p = out.bgra[i], a = p >> 24;
    if (p != request.maskReplacement &&
        ((p >> 16 & 255) > a || (p >> 8 & 255) > a || (p & 255) > a)) {
      __builtin_trap();
    }
  }
  return 0;
}
