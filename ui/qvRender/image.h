// The immutable image: pixel read-back, sizes and image shaders.
#pragma once

#include <memory>

#include "ui/qvRender/detail/raster_image.h"
#include "ui/qvRender/matrix.h"
#include "ui/qvRender/pixmap.h"
#include "ui/qvRender/qvr_types.h"
#include "ui/qvRender/shader.h"

namespace qvr {

enum class CachingHint : int32_t { kAllow = 0, kDisallow = 1 };

struct ISize {
  int32_t width = 0, height = 0;
};

class Image {
 public:
  using Ptr = std::shared_ptr<Image>;
  virtual ~Image() = default;

  // Copies (converting) the pixels at x, y into the caller's buffer.
  virtual bool readPixels(const ImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int x,
                          int y, CachingHint hint) const = 0;
  // The whole image scaled to the destination's size.
  virtual bool scalePixels(const Pixmap& dst, const SamplingOptions& sampling,
                           CachingHint hint) const = 0;
  virtual bool scalePixels(const Pixmap& dst, bool highQuality, CachingHint hint) const = 0;
  virtual ImageInfo imageInfo() const = 0;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  virtual ISize dimensions() const = 0;
  // An image shader repeated by the tile modes, placed by the local matrix (may be empty).
  virtual std::shared_ptr<Shader> makeShader(TileMode tx, TileMode ty,
                                             const SamplingOptions& sampling,
                                             Matrix::Ptr local) const = 0;
  // Cubic sampling when the flag is set, else linear.
  virtual std::shared_ptr<Shader> makeShader(TileMode tx, TileMode ty, bool highQuality,
                                             Matrix::Ptr local) const = 0;
  virtual bool peekPixels(Pixmap* out) const = 0;
};

class ImageImpl_Sk : public Image {
 public:
  static std::shared_ptr<ImageImpl_Sk> Create(std::shared_ptr<const detail::RasterImage> raster);

  bool readPixels(const ImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int x, int y,
                  CachingHint hint) const override;
  bool scalePixels(const Pixmap& dst, const SamplingOptions& sampling,
                   CachingHint hint) const override;
  bool scalePixels(const Pixmap& dst, bool highQuality, CachingHint hint) const override;
  ImageInfo imageInfo() const override { return raster_ ? raster_->info : ImageInfo{}; }
  int32_t width() const override { return raster_ ? raster_->info.width : 0; }
  int32_t height() const override { return raster_ ? raster_->info.height : 0; }
  ISize dimensions() const override { return {width(), height()}; }
  std::shared_ptr<Shader> makeShader(TileMode tx, TileMode ty, const SamplingOptions& sampling,
                                     Matrix::Ptr local) const override;
  std::shared_ptr<Shader> makeShader(TileMode tx, TileMode ty, bool highQuality,
                                     Matrix::Ptr local) const override;
  bool peekPixels(Pixmap* out) const override;

  const std::shared_ptr<const detail::RasterImage>& raster() const { return raster_; }

 private:
  ImageImpl_Sk() = default;
  std::weak_ptr<ImageImpl_Sk> weak_self_;
  std::shared_ptr<const detail::RasterImage> raster_;
};

}  // namespace qvr
