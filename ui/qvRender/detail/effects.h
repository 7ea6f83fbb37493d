// What the paint's shader, image filter, mask filter and blender objects hold.
#pragma once

#include <memory>
#include <vector>

#include "ui/qvRender/detail/m33.h"
#include "ui/qvRender/detail/raster_image.h"
#include "ui/qvRender/qvr_types.h"

namespace qvr::detail {

struct ShaderDef {
  enum class Kind { kLinearGradient, kImage, kRadialGradient } kind = Kind::kLinearGradient;
  // Linear gradient: end points, ARGB colours and their positions (0..1). Radial gradient:
  // the circle's centre p0 and radius, colours running out from the focal point.
  Point p0, p1;
  float radius = 0;
  Point focal;
  std::vector<uint32_t> colors;
  std::vector<float> positions;
  TileMode tile = TileMode::kClamp;
  // Image: repeated per axis by its own tile mode.
  std::shared_ptr<const RasterImage> image;
  TileMode tileX = TileMode::kClamp, tileY = TileMode::kClamp;
  SamplingOptions sampling;
  // Shader space to user space.
  M33 local;
};

// A Gaussian blur with transparent (decal) edges.
struct BlurDef {
  float sigmaX = 0, sigmaY = 0;
};

struct BlendDef {
  BlendMode mode = BlendMode::kSrcOver;
};

}  // namespace qvr::detail
