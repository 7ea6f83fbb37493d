/*
 * Converts single pixels between stored bytes and PMColor, the premultiplied float form in which
 * reading and writing meet. ReadPixel multiplies unpremultiplied colour by its alpha and
 * WritePixel divides it out again, while the ARGB pair does the same for packed unpremultiplied
 * colours. Both divisions are guarded by a test for positive alpha.
 */
#include "ui/qvRender/detail/pixel_format.h"

#include <algorithm>
#include <cstring>

namespace qvr::detail {

namespace {

float U8(uint32_t v) { return v / 255.0f; }
uint8_t Q(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

}  // namespace

PMColor PremulFromArgb(uint32_t argb) {
  const float a = U8(argb >> 24);
  return {U8(argb >> 16 & 255) * a, U8(argb >> 8 & 255) * a, U8(argb & 255) * a, a};
}

uint32_t ArgbFromPremul(const PMColor& c) {
  if (c.a <= 0) return 0;
  const float inv = 1 / c.a;
  return uint32_t(Q(c.a)) << 24 | uint32_t(Q(c.r * inv)) << 16 | uint32_t(Q(c.g * inv)) << 8 |
         Q(c.b * inv);
}

bool CanConvert(int32_t ct) {
  return ct == kAlpha_8_ColorType || ct == kRGBA_8888_ColorType || ct == kBGRA_8888_ColorType ||
         ct == kGray_8_ColorType;
}

PMColor ReadPixel(const void* addr, int32_t ct, int32_t at) {
  const auto* p = static_cast<const uint8_t*>(addr);
  PMColor c;
  switch (ct) {
    case kAlpha_8_ColorType:
      c.a = U8(p[0]);
      break;
    case kGray_8_ColorType:
      c = {U8(p[0]), U8(p[0]), U8(p[0]), 1};
      break;
    case kRGBA_8888_ColorType:
      c = {U8(p[0]), U8(p[1]), U8(p[2]), U8(p[3])};
      break;
    case kBGRA_8888_ColorType:
      c = {U8(p[2]), U8(p[1]), U8(p[0]), U8(p[3])};
      break;
    default:
      // Returns before the alpha handling, so an unsupported type stays transparent black even
      // when marked opaque.
      return c;
  }
  if (at == kOpaque_AlphaType) c.a = 1;
  if (at == kUnpremul_AlphaType) {
    c.r *= c.a;
    c.g *= c.a;
    c.b *= c.a;
  }
  return c;
}

void WritePixel(void* addr, int32_t ct, int32_t at, const PMColor& in) {
  PMColor c = in;
  if (at == kUnpremul_AlphaType && c.a > 0) {
    c.r /= c.a;
    c.g /= c.a;
    c.b /= c.a;
  }
  if (at == kOpaque_AlphaType) c.a = 1;
  auto* p = static_cast<uint8_t*>(addr);
  switch (ct) {
    case kAlpha_8_ColorType:
      // Takes alpha from the input, because an opaque alpha type has already forced c.a to 1.
      p[0] = Q(in.a);
      break;
    case kGray_8_ColorType:
      // The weights sum to 1, so full white stays 255.
      p[0] = Q(0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b);
      break;
    case kRGBA_8888_ColorType:
      p[0] = Q(c.r), p[1] = Q(c.g), p[2] = Q(c.b), p[3] = Q(c.a);
      break;
    case kBGRA_8888_ColorType:
      p[0] = Q(c.b), p[1] = Q(c.g), p[2] = Q(c.r), p[3] = Q(c.a);
      break;
    default:
      break;
  }
}

}  // namespace qvr::detail
