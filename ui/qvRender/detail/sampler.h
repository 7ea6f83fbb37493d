// Resampling of images: nearest, bilinear and cubic (B, C) filters, tiled per axis.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/qvRender/detail/m33.h"
#include "ui/qvRender/detail/raster_image.h"
#include "ui/qvRender/qvr_types.h"

namespace qvr::detail {

// The image as premultiplied BGRA (itself when it already is); null when it cannot convert.
std::shared_ptr<const RasterImage> AsPremulBgra(const std::shared_ptr<const RasterImage>& img);

struct SampleSpec {
  // Texels outside the subset are found by the tile modes; strict drawing passes its source
  // rectangle here, everything else the whole image.
  RECT subset;
  TileMode tileX = TileMode::kDecal, tileY = TileMode::kDecal;
  SamplingOptions sampling;
  // Maps destination pixel coordinates to image pixel coordinates.
  M33 dstToSrc;
  float alpha = 1;
};

// Fills area (destination coordinates) of a premultiplied BGRA buffer whose first pixel is
// at originX, originY.
void SampleInto(const RasterImage& bgra, const SampleSpec& spec, uint32_t* dst, size_t dstRowBytes,
                int originX, int originY, const RECT& area);

}  // namespace qvr::detail
