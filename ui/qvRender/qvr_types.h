// Value types and enumerations shared by every object of the drawing layer.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef PAVOKE_WINELIB
#include "platform/win32.h"
#else
// The drawing layer is portable; natively it takes the same integer records as Win32.
struct RECT {
  int32_t left, top, right, bottom;
};
struct POINT {
  int32_t x, y;
};
#endif

namespace qvr {

struct Rect {
  float left = 0, top = 0, right = 0, bottom = 0;
  float width() const { return right - left; }
  float height() const { return bottom - top; }
  bool isEmpty() const { return !(left < right && top < bottom); }
  bool operator==(const Rect&) const = default;
};

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Numbering of colour types, alpha types and blend modes is the rasteriser convention the
// callers were written against; values pass through unchanged.
enum ColorType : int32_t {
  kUnknown_ColorType = 0,
  kAlpha_8_ColorType = 1,
  kRGBA_8888_ColorType = 4,
  kBGRA_8888_ColorType = 6,
  kGray_8_ColorType = 12,
  kLastColorType = 23,
};

enum AlphaType : int32_t {
  kUnknown_AlphaType = 0,
  kOpaque_AlphaType = 1,
  kPremul_AlphaType = 2,
  kUnpremul_AlphaType = 3,
};

enum class BlendMode : int32_t {
  kClear,
  kSrc,
  kDst,
  kSrcOver,
  kDstOver,
  kSrcIn,
  kDstIn,
  kSrcOut,
  kDstOut,
  kSrcATop,
  kDstATop,
  kXor,
  kPlus,
  kModulate,
  kScreen,
  kOverlay,
  kDarken,
  kLighten,
  kColorDodge,
  kColorBurn,
  kHardLight,
  kSoftLight,
  kDifference,
  kExclusion,
  kMultiply,
  kHue,
  kSaturation,
  kColor,
  kLuminosity,
};

enum class ClipOp : int32_t { kDifference = 0, kIntersect = 1 };
enum class PointMode : int32_t { kPoints = 0, kLines = 1, kPolygon = 2 };
enum class SrcRectConstraint : int32_t { kStrict = 0, kFast = 1 };
enum class TileMode : int32_t { kClamp = 0, kRepeat = 1, kMirror = 2, kDecal = 3 };

struct ImageInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t colorType = kUnknown_ColorType;
  int32_t alphaType = kUnknown_AlphaType;
  bool operator==(const ImageInfo&) const = default;
};

// All zero is nearest-neighbour without mipmaps.
struct SamplingOptions {
  int32_t maxAniso = 0;
  bool useCubic = false;
  float cubicB = 0;
  float cubicC = 0;
  int32_t filter = 0;  // 0 nearest, 1 linear
  int32_t mipmap = 0;  // 0 none, 1 nearest, 2 linear
};

// Cubic with B = C = 1/3 (Mitchell), the high-quality choice of the image operations.
inline SamplingOptions CubicSampling() {
  SamplingOptions s;
  s.useCubic = true;
  s.cubicB = 1.0f / 3;
  s.cubicC = 1.0f / 3;
  return s;
}

// Bytes per pixel of a colour type; 0 for unknown or out-of-range values.
int BytesPerPixel(int32_t colorType);

}  // namespace qvr
