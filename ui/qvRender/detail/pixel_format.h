// Reading and writing single pixels of the colour types the layer converts between.
#pragma once

#include <cstdint>

#include "ui/qvRender/qvr_types.h"

namespace qvr::detail {

// Premultiplied colour as four floats 0..1.
struct PMColor {
  float r = 0, g = 0, b = 0, a = 0;
};

PMColor PremulFromArgb(uint32_t argb);
uint32_t ArgbFromPremul(const PMColor& c);
// False for colour types the layer cannot convert (it then reads transparent black).
bool CanConvert(int32_t colorType);
PMColor ReadPixel(const void* addr, int32_t colorType, int32_t alphaType);
void WritePixel(void* addr, int32_t colorType, int32_t alphaType, const PMColor& c);

// Packed premultiplied BGRA, the canvas format.
inline uint32_t PackBgra(const PMColor& c) {
  auto q = [](float v) {
    return static_cast<uint32_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5f);
  };
  return q(c.a) << 24 | q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

}  // namespace qvr::detail
