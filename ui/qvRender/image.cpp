#include "ui/qvRender/image.h"

#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/detail/pixel_format.h"
#include "ui/qvRender/detail/sampler.h"

namespace qvr {

std::shared_ptr<ImageImpl_Sk> ImageImpl_Sk::Create(
    std::shared_ptr<const detail::RasterImage> raster) {
  std::shared_ptr<ImageImpl_Sk> img(new ImageImpl_Sk());
  img->weak_self_ = img;
  img->raster_ = std::move(raster);
  return img;
}

bool ImageImpl_Sk::readPixels(const ImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int x,
                              int y, CachingHint) const {
  if (!raster_) return false;
  return detail::CopyPixels(raster_->info, raster_->pixels, raster_->rowBytes, dstInfo, dstPixels,
                            dstRowBytes, x, y);
}

bool ImageImpl_Sk::scalePixels(const Pixmap& dst, const SamplingOptions& sampling,
                               CachingHint hint) const {
  if (!raster_ || !dst.addr()) return false;
  const ImageInfo& di = dst.info();
  if (di.width == width() && di.height == height()) {
    return readPixels(di, dst.addr(), dst.rowBytes(), 0, 0, hint);
  }
  if (di.width <= 0 || di.height <= 0) return false;
  auto src = detail::AsPremulBgra(raster_);
  if (!src) return false;
  detail::SampleSpec spec;
  spec.subset = {0, 0, width(), height()};
  spec.tileX = spec.tileY = TileMode::kClamp;
  spec.sampling = sampling;
  spec.dstToSrc = detail::M33::Scale(float(width()) / di.width, float(height()) / di.height);
  const bool direct = di.colorType == kBGRA_8888_ColorType && di.alphaType != kUnpremul_AlphaType;
  if (direct) {
    detail::SampleInto(*src, spec, static_cast<uint32_t*>(dst.addr()), dst.rowBytes(), 0, 0,
                       RECT{0, 0, di.width, di.height});
    return true;
  }
  std::vector<uint32_t> tmp(size_t(di.width) * di.height);
  detail::SampleInto(*src, spec, tmp.data(), size_t(di.width) * 4, 0, 0,
                     RECT{0, 0, di.width, di.height});
  return detail::CopyPixels({di.width, di.height, kBGRA_8888_ColorType, kPremul_AlphaType},
                            tmp.data(), size_t(di.width) * 4, di, dst.addr(), dst.rowBytes(), 0, 0);
}

bool ImageImpl_Sk::scalePixels(const Pixmap& dst, bool highQuality, CachingHint hint) const {
  return scalePixels(dst, highQuality ? CubicSampling() : SamplingOptions{}, hint);
}

std::shared_ptr<Shader> ImageImpl_Sk::makeShader(TileMode tx, TileMode ty,
                                                 const SamplingOptions& sampling,
                                                 Matrix::Ptr local) const {
  if (!raster_) return nullptr;
  auto def = std::make_shared<detail::ShaderDef>();
  def->kind = detail::ShaderDef::Kind::kImage;
  def->image = raster_;
  def->tileX = tx;
  def->tileY = ty;
  def->sampling = sampling;
  if (local) def->local = ToM33(*local);
  return std::make_shared<ShaderImpl_Sk>(def);
}

std::shared_ptr<Shader> ImageImpl_Sk::makeShader(TileMode tx, TileMode ty, bool highQuality,
                                                 Matrix::Ptr local) const {
  SamplingOptions linear;
  linear.filter = 1;
  return makeShader(tx, ty, highQuality ? CubicSampling() : linear, std::move(local));
}

bool ImageImpl_Sk::peekPixels(Pixmap* out) const {
  if (!raster_ || !out) return false;
  *out = Pixmap(raster_->info, const_cast<uint8_t*>(raster_->pixels), raster_->rowBytes);
  return true;
}

}  // namespace qvr
