/*
 * Implements images that hold either finished pixels or encoded data that is decoded on demand.
 * Work that needs pixels goes through raster(), which picks the source and remembers a decode or
 * its failure, while size and format come from the header without decoding. New images are made by
 * drawing onto a canvas over a fresh bitmap, or by sampling straight into one for resizing and
 * blurring, and the bitmap is made immutable before it becomes an image. Several operations return
 * the same object when nothing would change, so a result is not necessarily a new image.
 */
#include "ui/qvRender/image.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/canvas.h"
#include "ui/qvRender/detail/blur.h"
#include "ui/qvRender/detail/encoded_source.h"
#include "ui/qvRender/detail/encoders.h"
#include "ui/qvRender/detail/heap_buffer.h"
#include "ui/qvRender/detail/pixel_format.h"
#include "ui/qvRender/detail/sampler.h"

namespace qvr {

using detail::M33;
using detail::RasterImage;

namespace {

// A mipmap of 0 keeps scalePixels from halving the source first; any other value allows it.
SamplingOptions Linear(int mipmap) {
  SamplingOptions s;
  s.filter = 1;
  s.mipmap = mipmap;
  return s;
}

// Opaque pixels qualify too, because with full alpha the premultiplied and plain colours are
// equal.
bool DrawsInPlace(const ImageInfo& info) {
  return info.colorType == kBGRA_8888_ColorType &&
         (info.alphaType == kPremul_AlphaType || info.alphaType == kOpaque_AlphaType);
}

// A bitmap of the description holding what draw put on a canvas. The canvas draws premultiplied
// BGRA; other descriptions are converted from it. Null when pixels cannot be had.
Bitmap::Ptr DrawBitmap(const ImageInfo& info, const std::function<void(Canvas&)>& draw) {
  const bool direct = DrawsInPlace(info);
  const ImageInfo canvasInfo =
      direct ? info : ImageInfo{info.width, info.height, kBGRA_8888_ColorType, kPremul_AlphaType};
  auto drawn = Bitmap::Make();
  if (!drawn->tryAllocPixels(canvasInfo) || !drawn->getPixels()) return nullptr;
  {
    // The inner block destroys the canvas before its pixels are converted or handed on.
    auto canvas = Canvas::MakeRasterDirect(canvasInfo, drawn->getPixels(), drawn->rowBytes());
    draw(*canvas);
  }
  if (direct) return drawn;
  auto out = Bitmap::Make();
  if (!out->tryAllocPixels(info) || !out->getPixels()) return nullptr;
  drawn->readPixels(out->info(), out->getPixels(), out->rowBytes(), 0, 0);
  return out;
}

// Null passes through, so callers can wrap DrawBitmap directly and its failure becomes their own
// null result.
Image::Ptr Freeze(const Bitmap::Ptr& b) {
  if (!b) return nullptr;
  b->setImmutable();
  return b->asImage();
}

// Every field of the default paint but the shader.
bool IsDefaultButShader(const Paint& p) {
  return p.color.r == 0 && p.color.g == 0 && p.color.b == 0 && p.color.a == 1 &&
         p.strokeWidth == 0 && p.miter == 0 && p.flags == 0 && !p.imageFilter && !p.maskFilter &&
         !p.blender;
}

// Halves a premultiplied BGRA image (each side at least 1) by averaging 2 x 2 blocks.
std::shared_ptr<const RasterImage> Half(const RasterImage& src) {
  // An odd side rounds down: 5 columns give 2, built from columns 0 to 3, and the last is not
  // read. The clamps below matter for a side of 1, where the same row or column is counted twice.
  const int w = std::max(1, src.info.width / 2), h = std::max(1, src.info.height / 2);
  auto storage = detail::PixelStorage::Allocate(size_t(w) * h * 4);
  if (!storage) return nullptr;
  auto* out = static_cast<uint8_t*>(storage->addr());
  const int sw = src.info.width, sh = src.info.height;
  for (int y = 0; y < h; ++y) {
    const uint8_t* r0 = src.row(std::min(2 * y, sh - 1));
    const uint8_t* r1 = src.row(std::min(2 * y + 1, sh - 1));
    for (int x = 0; x < w; ++x) {
      const int x0 = std::min(2 * x, sw - 1) * 4, x1 = std::min(2 * x + 1, sw - 1) * 4;
      // All four channels can be averaged alike because colour is premultiplied, so transparent
      // pixels add no colour. The + 2 rounds to nearest: 1, 2, 2, 2 sum to 7 and give 9 / 4 = 2.
      for (int c = 0; c < 4; ++c) {
        out[(size_t(y) * w + x) * 4 + c] =
            static_cast<uint8_t>((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
      }
    }
  }
  storage->setImmutable();
  auto img = std::make_shared<RasterImage>();
  img->info = {w, h, kBGRA_8888_ColorType, src.info.alphaType};
  img->rowBytes = size_t(w) * 4;
  // The pixel pointer leads into the storage, so the image must hold the storage for as long as it
  // is used.
  img->pixels = out;
  img->storage = std::move(storage);
  return img;
}

}  // namespace

// Only the header is checked here. Data with a good header but broken pixels still yields an
// image, and the failure shows later, when raster() returns null.
Image::Ptr Image::MakeFromEncoded(std::shared_ptr<Data> data) {
  if (!data || data->isEmpty()) return nullptr;
  detail::EncodedHeader header;
  if (!detail::ReadEncodedHeader(static_cast<const uint8_t*>(data->data()), data->size(),
                                 &header)) {
    return nullptr;
  }
  auto src = std::make_shared<detail::EncodedSource>();
  src->data = std::move(data);
  src->header = header;
  return ImageImpl_Sk::CreateLazy(std::move(src));
}

std::shared_ptr<ImageImpl_Sk> ImageImpl_Sk::Create(std::shared_ptr<const RasterImage> raster) {
  std::shared_ptr<ImageImpl_Sk> img(new ImageImpl_Sk());
  // The weak pointer can be set only once a shared pointer owns the object. self() depends on it,
  // so each place that constructs an image has to do this. A null raster is accepted and gives an
  // image without pixels.
  img->weak_self_ = img;
  img->raster_ = std::move(raster);
  return img;
}

std::shared_ptr<ImageImpl_Sk> ImageImpl_Sk::CreateLazy(
    std::shared_ptr<const detail::EncodedSource> encoded) {
  std::shared_ptr<ImageImpl_Sk> img(new ImageImpl_Sk());
  img->weak_self_ = img;
  img->encoded_ = std::move(encoded);
  return img;
}

Image::Ptr ImageImpl_Sk::self() const {
  // Throws std::bad_weak_ptr for an object no shared pointer owns.
  return std::shared_ptr<ImageImpl_Sk>(weak_self_);
}

// Finished pixels come first, then a cached decode, then a new decode. Null means there is no
// source or decoding failed, and callers have to check for it.
std::shared_ptr<const RasterImage> ImageImpl_Sk::raster(CachingHint hint) const {
  if (raster_) return raster_;
  if (!encoded_) return nullptr;
  if (encoded_->decoded) return encoded_->decoded;
  if (encoded_->failed) return nullptr;
  auto decoded = detail::DecodeEncoded(static_cast<const uint8_t*>(encoded_->data->data()),
                                       encoded_->data->size(), encoded_->header);
  if (!decoded) {
    // The failure is stored in the shared source, so neither this image nor another one on the
    // same source tries again.
    encoded_->failed = true;
    return nullptr;
  }
  // With kDisallow the caller still gets the pixels, but the source does not keep them, so the
  // next request decodes again.
  if (hint == CachingHint::kAllow) encoded_->decoded = decoded;
  return decoded;
}

// For encoded data this describes what a decode is expected to give, BGRA that is opaque or
// premultiplied, and not the format of the encoded bytes. With no source at all the description is
// empty.
ImageInfo ImageImpl_Sk::imageInfo() const {
  if (raster_) return raster_->info;
  if (!encoded_) return {};
  const detail::EncodedHeader& h = encoded_->header;
  return {h.width, h.height, kBGRA_8888_ColorType,
          h.opaque ? kOpaque_AlphaType : kPremul_AlphaType};
}

bool ImageImpl_Sk::readPixels(const ImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int x,
                              int y, CachingHint hint) const {
  auto r = raster(hint);
  if (!r) return false;
  return detail::CopyPixels(r->info, r->pixels, r->rowBytes, dstInfo, dstPixels, dstRowBytes, x, y);
}

bool ImageImpl_Sk::scalePixels(const Pixmap& dst, const SamplingOptions& sampling,
                               CachingHint hint) const {
  if (!hasImage() || !dst.addr()) return false;
  const ImageInfo& di = dst.info();
  // Equal sizes are a plain copy with format conversion, and the sampling options play no part.
  if (di.width == width() && di.height == height()) {
    return readPixels(di, dst.addr(), dst.rowBytes(), 0, 0, hint);
  }
  if (di.width <= 0 || di.height <= 0) return false;
  auto src = detail::AsPremulBgra(raster(hint));
  if (!src) return false;
  // With mipmaps, large reductions sample from the level just above the destination's size.
  if (sampling.mipmap != 0 && !sampling.useCubic) {
    // Halving goes on while both sides stay at least as large as the destination. For 1000 x 800
    // to 200 x 150 the levels are 500 x 400 and 250 x 200; the next would be 125 wide, so sampling
    // starts from 250 x 200. A strong reduction of one side only is not halved. The levels are
    // built for this call and not stored.
    while (src->info.width / 2 >= di.width && src->info.height / 2 >= di.height &&
           (src->info.width > 1 || src->info.height > 1)) {
      auto half = Half(*src);
      // When a level cannot be allocated, the last good one is sampled instead of failing the
      // call.
      if (!half) break;
      src = half;
    }
  }
  detail::SampleSpec spec;
  spec.subset = {0, 0, src->info.width, src->info.height};
  // Clamping repeats the edge pixels, so filtering at the border does not mix in transparency.
  spec.tileX = spec.tileY = TileMode::kClamp;
  spec.sampling = sampling;
  // The matrix runs from destination to source, so reducing 250 columns to 200 gives a factor of
  // 1.25. It uses the size after halving, not the original one.
  spec.dstToSrc =
      M33::Scale(float(src->info.width) / di.width, float(src->info.height) / di.height);
  if (DrawsInPlace(di)) {
    detail::SampleInto(*src, spec, static_cast<uint32_t*>(dst.addr()), dst.rowBytes(), 0, 0,
                       RECT{0, 0, di.width, di.height});
    return true;
  }
  // The sampler writes premultiplied BGRA only, so other formats go through a tightly packed
  // buffer and are converted from there.
  detail::HeapBuffer<uint32_t> tmp;
  if (!tmp.allocate(size_t(di.width) * di.height)) return false;
  detail::SampleInto(*src, spec, tmp.data(), size_t(di.width) * 4, 0, 0,
                     RECT{0, 0, di.width, di.height});
  return detail::CopyPixels({di.width, di.height, kBGRA_8888_ColorType, kPremul_AlphaType},
                            tmp.data(), size_t(di.width) * 4, di, dst.addr(), dst.rowBytes(), 0, 0);
}

bool ImageImpl_Sk::scalePixels(const Pixmap& dst, bool highQuality, CachingHint hint) const {
  return scalePixels(dst, highQuality ? CubicSampling() : SamplingOptions{}, hint);
}

// The result keeps the source's colour and alpha type and changes only the size. The lambda may
// capture locals by reference because DrawBitmap runs it before returning.
Image::Ptr ImageImpl_Sk::drawTransformed(int w, int h, const M33& m) const {
  ImageInfo info = imageInfo();
  info.width = w;
  info.height = h;
  Image::Ptr me = self();
  return Freeze(DrawBitmap(info, [&](Canvas& c) {
    c.concat(MatrixImpl_Sk::Create(m));
    c.drawImage(me, 0, 0, SamplingOptions{}, nullptr);
  }));
}

// Origins outside 1 to 8 give null, and 1 returns this same image.
Image::Ptr ImageImpl_Sk::applyOrigin(int origin) const {
  if (!hasImage() || origin < 1 || origin > 8) return nullptr;
  if (origin == 1) return self();
  const int w0 = width(), h0 = height();
  // Origins 5 to 8 exchange the sides. W and H are the size of the result: a 40 x 30 image with
  // origin 6 gives W = 30 and H = 40, and its top left corner (0, 0) moves to (30, 0), the top
  // right.
  const bool swap = origin >= 5;
  const float W = float(swap ? h0 : w0), H = float(swap ? w0 : h0);
  // Scale x, skew x, translate x; skew y, scale y, translate y.
  static const float kRows[9][6] = {
      {},
      {},
      {-1, 0, 1, 0, 1, 0},   // 2 mirror left-right (translate x by W)
      {-1, 0, 1, 0, -1, 1},  // 3 rotate 180
      {1, 0, 0, 0, -1, 1},   // 4 mirror top-bottom
      {0, 1, 0, 1, 0, 0},    // 5 transpose
      {0, -1, 1, 1, 0, 0},   // 6 rotate 90 clockwise
      {0, -1, 1, -1, 0, 1},  // 7 transverse
      {0, 1, 0, -1, 0, 1},   // 8 rotate 90 counter-clockwise
  };
  const float* r = kRows[origin];
  M33 m;
  m.m[M33::kScaleX] = r[0];
  m.m[M33::kSkewX] = r[1];
  // The table holds translations as 0 or 1, multiplied here by the result's size to bring mirrored
  // pixels back into view.
  m.m[M33::kTransX] = r[2] * W;
  m.m[M33::kSkewY] = r[3];
  m.m[M33::kScaleY] = r[4];
  m.m[M33::kTransY] = r[5] * H;
  return drawTransformed(int(W), int(H), m);
}

// Works from decoded pixels, so even an image loaded from encoded data is encoded anew. Quality
// reaches only the JPEG and WebP encoders, which makes the 100 passed by encodePNG irrelevant. An
// unknown format, a failed encoder or empty output all give null.
std::shared_ptr<Data> ImageImpl_Sk::encode(EncodedImageFormat format, int quality) const {
  auto r = raster();
  if (!r) return nullptr;
  std::vector<uint8_t> out;
  bool ok = false;
  switch (format) {
    case EncodedImageFormat::kICO:
      ok = detail::EncodeIco(*r, &out);
      break;
    case EncodedImageFormat::kJPEG:
      ok = detail::EncodeJpeg(*r, quality, &out);
      break;
    case EncodedImageFormat::kPNG:
      ok = detail::EncodePng(*r, &out);
      break;
    case EncodedImageFormat::kWEBP:
      ok = detail::EncodeWebp(*r, quality, &out);
      break;
    default:
      break;
  }
  if (!ok || out.empty()) return nullptr;
  return DataImpl_Sk::Make(detail::DataBytes::MakeWithCopy(out.data(), out.size()));
}

std::shared_ptr<Data> ImageImpl_Sk::encodePNG() const {
  return encode(EncodedImageFormat::kPNG, 100);
}

Image::Ptr ImageImpl_Sk::makeDrawnCopy(const RECT& src, int w, int h, const Paint& paint,
                                       const SamplingOptions* sampling) const {
  if (!hasImage()) return nullptr;
  const bool zeroSrc = src.left == 0 && src.top == 0 && src.right == 0 && src.bottom == 0;
  // An all-zero source rectangle with an unchanged size and a plain paint means there is nothing
  // to draw. The paint's shader is not considered here.
  if (w == width() && h == height() && zeroSrc && IsDefaultButShader(paint)) return self();
  ImageInfo info = imageInfo();
  info.width = w;
  info.height = h;
  // A mask filter can leave partly covered pixels, so the result gets an alpha channel even when
  // the source is opaque.
  if (paint.maskFilter) info = {w, h, kBGRA_8888_ColorType, kPremul_AlphaType};
  Image::Ptr me = self();
  const SamplingOptions s = sampling ? *sampling : SamplingOptions{};
  return Freeze(DrawBitmap(info, [&](Canvas& c) {
    c.drawImageRect(me, Rect{float(src.left), float(src.top), float(src.right), float(src.bottom)},
                    Rect{0, 0, float(w), float(h)}, s, &paint, SrcRectConstraint::kFast);
  }));
}

Image::Ptr ImageImpl_Sk::makeDrawnCopy(int w, int h, const Paint& paint,
                                       const SamplingOptions* sampling) const {
  // Passes the full image rectangle, which is not all zero for an image with a size, so an equal
  // size still draws a new image instead of returning this one.
  return makeDrawnCopy(RECT{0, 0, width(), height()}, w, h, paint, sampling);
}

Image::Ptr ImageImpl_Sk::makeDrawnCopy(int w, int h, const SamplingOptions* sampling) const {
  return makeDrawnCopy(w, h, Paint(), sampling);
}

Image::Ptr ImageImpl_Sk::resize(int w, int h, bool highQuality) const {
  if (!hasImage()) return nullptr;
  if (w == width() && h == height()) return self();
  ImageInfo info = imageInfo();
  info.width = w;
  info.height = h;
  auto b = Bitmap::Make();
  if (!b->tryAllocPixels(info) || !b->getPixels()) return nullptr;
  SamplingOptions s = Linear(0);
  // Cubic sampling is chosen only when both sides grow. Otherwise mipmaps are allowed: reducing
  // 1000 x 1000 to 240 x 240 halves to 250 x 250 first, so all source pixels contribute instead of
  // the few near each sample.
  if (highQuality) s = width() < w && height() < h ? CubicSampling() : Linear(2);
  // A failed scale leaves the new image transparent.
  scalePixels(b->pixmap(), s, CachingHint::kAllow);
  return Freeze(b);
}

// Codes 0, 1 and 2 turn clockwise by 90, 180 and 270 degrees; other codes draw an unturned copy.
// For code 0 on a 40 x 30 image, the centre (0.5, 0.5) of the first pixel moves to (30 - 0.5,
// 0.5), the last column of the top row.
Image::Ptr ImageImpl_Sk::rotate(int code) const {
  if (!hasImage()) return nullptr;
  const int w0 = width(), h0 = height();
  M33 m;
  int w = w0, h = h0;
  // Quarter turns written out exactly, so nearest sampling lands on pixel centres.
  switch (code) {
    case 0:  // rotate 90, then translate by (H0, 0)
      m.m[M33::kScaleX] = 0, m.m[M33::kSkewX] = -1, m.m[M33::kTransX] = float(h0);
      m.m[M33::kSkewY] = 1, m.m[M33::kScaleY] = 0;
      w = h0, h = w0;
      break;
    case 1:
      m.m[M33::kScaleX] = -1, m.m[M33::kTransX] = float(w0);
      m.m[M33::kScaleY] = -1, m.m[M33::kTransY] = float(h0);
      break;
    case 2:  // rotate 270, then translate by (0, W0)
      m.m[M33::kScaleX] = 0, m.m[M33::kSkewX] = 1;
      m.m[M33::kSkewY] = -1, m.m[M33::kScaleY] = 0, m.m[M33::kTransY] = float(w0);
      w = h0, h = w0;
      break;
    default:
      break;
  }
  return drawTransformed(w, h, m);
}

Image::Ptr ImageImpl_Sk::blur(const RECT& area, float sigma, TileMode mode) const {
  if (!hasImage()) return nullptr;
  // Written as a negation so that NaN becomes 0 as well as negative values.
  if (!(sigma > 0)) sigma = 0;
  // The kernel stops at its cap, and so does the margin.
  sigma = std::min(sigma, detail::kMaxBlurRadius / 3.0f);
  const float s3 = sigma * 3;
  // The margin grows with sigma: for an uncapped sigma of 4, 12 * 2.5066 * 0.25 + 0.5 is about
  // 8.02, so m is 8.
  const int64_t m = static_cast<int64_t>(std::floor(double(s3) * std::sqrt(6.283184) * 0.25 + 0.5));
  // The subtraction is done in 64 bits because the difference of two extreme 32-bit edges would
  // overflow.
  const int64_t aw = int64_t(area.right) - area.left, ah = int64_t(area.bottom) - area.top;
  // The surface of the area and its margin; a blur kernel reaches r further, so the
  // neighbours are sampled (through the tile mode) over that much more and blurred with it.
  const int64_t sw = aw + 2 * m, sh = ah + 2 * m;
  const int64_t r = detail::BlurRadius(sigma);
  // The limit of a quarter of INT32_MAX keeps a row's length in bytes, at 4 per pixel, within 32
  // bits and makes the casts to int below lossless.
  if (sw <= 0 || sh <= 0 || sw + 2 * r > INT32_MAX / 4 || sh + 2 * r > INT32_MAX / 4) {
    return nullptr;
  }
  auto src = detail::AsPremulBgra(raster());
  if (!src) return nullptr;
  const int lw = int(sw + 2 * r), lh = int(sh + 2 * r);
  auto layer = Bitmap::Make();
  if (!layer->tryAllocN32Pixels(lw, lh, false) || !layer->getPixels()) return nullptr;
  detail::SampleSpec spec;
  spec.subset = {0, 0, src->info.width, src->info.height};
  spec.tileX = spec.tileY = mode;
  // Layer pixel (m + r, m + r) corresponds to the area's top left corner. The area may reach past
  // the image, where the tile mode decides what is sampled.
  spec.dstToSrc = M33::Translate(float(area.left - m - r), float(area.top - m - r));
  detail::SampleInto(*src, spec, static_cast<uint32_t*>(layer->getPixels()), layer->rowBytes(), 0,
                     0, RECT{0, 0, lw, lh});
  detail::GaussianBlur(static_cast<uint8_t*>(layer->getPixels()), lw, lh, layer->rowBytes(), sigma,
                       sigma);
  // An empty area whose margin still gave a surface ends here with an image that has no pixels,
  // not with null, so callers have to tell the two apart.
  if (aw <= 0 || ah <= 0) return Create(nullptr);
  ImageInfo info = imageInfo();
  info.width = int32_t(aw);
  info.height = int32_t(ah);
  auto out = Bitmap::Make();
  if (!out->tryAllocPixels(info) || !out->getPixels()) return nullptr;
  // Starting at r + m cuts off the margin and the kernel's reach, leaving exactly the area,
  // converted to the source's description.
  layer->readPixels(info, out->getPixels(), out->rowBytes(), int(r + m), int(r + m));
  return Freeze(out);
}

std::shared_ptr<Shader> ImageImpl_Sk::makeShader(TileMode tx, TileMode ty,
                                                 const SamplingOptions& sampling,
                                                 Matrix::Ptr local) const {
  auto r = raster();
  if (!r) return nullptr;
  auto def = std::make_shared<detail::ShaderDef>();
  def->kind = detail::ShaderDef::Kind::kImage;
  // The shader shares ownership of the decoded pixels, so it stays usable after this image is
  // gone.
  def->image = r;
  def->tileX = tx;
  def->tileY = ty;
  def->sampling = sampling;
  if (local) def->local = ToM33(*local);
  return std::make_shared<ShaderImpl_Sk>(def);
}

std::shared_ptr<Shader> ImageImpl_Sk::makeShader(TileMode tx, TileMode ty, bool highQuality,
                                                 Matrix::Ptr local) const {
  // Without high quality this is linear filtering, unlike scalePixels, whose flag falls back to
  // the default options.
  return makeShader(tx, ty, highQuality ? CubicSampling() : Linear(0), std::move(local));
}

Image::Ptr ImageImpl_Sk::makeRasterImage() const {
  // A fresh decode belongs to the new image alone and is not cached in the encoded source. Pixels
  // that already exist are shared, not copied.
  auto r = raster(CachingHint::kDisallow);
  if (!r) return nullptr;
  return Create(r);
}

Image::Ptr ImageImpl_Sk::withDefaultMipmaps() const {
  if (!hasImage()) return nullptr;
  std::shared_ptr<ImageImpl_Sk> img(new ImageImpl_Sk());
  img->weak_self_ = img;
  img->raster_ = raster_;
  // The copy shares the encoded source, including its cached decode and failure flag, so a decode
  // cached by one image serves both.
  img->encoded_ = encoded_;
  img->mipmaps_ = true;
  return img;
}

bool ImageImpl_Sk::peekPixels(Pixmap* out) const {
  // Images made from encoded data answer false even after a cached decode, because that result is
  // kept in the source and not in raster_.
  if (!raster_ || !out) return false;
  *out = Pixmap(raster_->info, const_cast<uint8_t*>(raster_->pixels), raster_->rowBytes);
  return true;
}

}  // namespace qvr
