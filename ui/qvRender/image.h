// The immutable image: decoding of encoded files (lazily, on first use of the pixels), pixel
// read-back, sizes, encoding, and the operations that derive a new image.
#pragma once

#include <memory>
#include <string>

#include "ui/qvRender/data.h"
#include "ui/qvRender/detail/raster_image.h"
#include "ui/qvRender/matrix.h"
#include "ui/qvRender/paint.h"
#include "ui/qvRender/pixmap.h"
#include "ui/qvRender/qvr_types.h"
#include "ui/qvRender/shader.h"

namespace qvr {

namespace detail {
struct EncodedSource;
}

enum class CachingHint : int32_t { kAllow = 0, kDisallow = 1 };

// The encoder takes ICO, JPEG, PNG and WebP; other values make encoding fail.
enum class EncodedImageFormat : int32_t {
  kBMP = 0,
  kGIF = 1,
  kICO = 2,
  kJPEG = 3,
  kPNG = 4,
  kWBMP = 5,
  kWEBP = 6,
  kPKM = 7,
  kKTX = 8,
  kASTC = 9,
  kDNG = 10,
  kHEIF = 11,
  kAVIF = 12,
};

struct ISize {
  int32_t width = 0, height = 0;
};

class Image {
 public:
  using Ptr = std::shared_ptr<Image>;

  // A lazily decoded image of PNG, JPEG, WebP or GIF (first frame) bytes, sized from the
  // file's header. Empty for an empty pointer or data, bytes no codec recognises, or a size
  // over the build's caps. Errors in the body show later, when the pixels are needed.
  static Ptr MakeFromEncoded(std::shared_ptr<Data> data);
  // SVG text rasterised at width x height (0 takes the document's own size); empty when the
  // text does not parse, the size is below 1 or over the caps, or the drawing takes more
  // work than an icon may.
  static Ptr MakeFromSVG(const std::string& svgText, int width, int height);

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
  // The image as displayed for an EXIF orientation 1..8; empty for other values. Origin 1
  // returns this image.
  virtual Ptr applyOrigin(int origin) const = 0;
  // Empty without an image, for an unsupported format or when the encoder fails.
  virtual std::shared_ptr<Data> encode(EncodedImageFormat format, int quality) const = 0;
  virtual std::shared_ptr<Data> encodePNG() const = 0;
  // The source rectangle drawn with the paint into a new width x height image. Null sampling
  // is nearest. The same size with an all-zero source and a default paint returns this image.
  virtual Ptr makeDrawnCopy(const RECT& src, int width, int height, const Paint& paint,
                            const SamplingOptions* sampling) const = 0;
  virtual Ptr makeDrawnCopy(int width, int height, const Paint& paint,
                            const SamplingOptions* sampling) const = 0;
  virtual Ptr makeDrawnCopy(int width, int height, const SamplingOptions* sampling) const = 0;
  // Resampled to width x height; the same size returns this image.
  virtual Ptr resize(int width, int height, bool highQuality) const = 0;
  // 0: 90 degrees clockwise, 1: 180, 2: 270; other codes an unrotated copy.
  virtual Ptr rotate(int code) const = 0;
  // The area blurred, with its neighbours (as the tile mode supplies them) blurred in.
  virtual Ptr blur(const RECT& area, float sigma, TileMode mode) const = 0;
  // An image shader repeated by the tile modes, placed by the local matrix (may be empty).
  virtual std::shared_ptr<Shader> makeShader(TileMode tx, TileMode ty,
                                             const SamplingOptions& sampling,
                                             Matrix::Ptr local) const = 0;
  // Cubic sampling when the flag is set, else linear.
  virtual std::shared_ptr<Shader> makeShader(TileMode tx, TileMode ty, bool highQuality,
                                             Matrix::Ptr local) const = 0;
  // A new image object over the decoded pixels; empty when decoding fails.
  virtual Ptr makeRasterImage() const = 0;
  virtual Ptr withDefaultMipmaps() const = 0;
  virtual bool hasMipmaps() const = 0;
  // Only for decoded (raster) images; false for a lazily decoded one.
  virtual bool peekPixels(Pixmap* out) const = 0;
  virtual ~Image() = default;
};

class ImageImpl_Sk : public Image {
 public:
  static std::shared_ptr<ImageImpl_Sk> Create(std::shared_ptr<const detail::RasterImage> raster);
  static std::shared_ptr<ImageImpl_Sk> CreateLazy(
      std::shared_ptr<const detail::EncodedSource> encoded);

  bool readPixels(const ImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int x, int y,
                  CachingHint hint) const override;
  bool scalePixels(const Pixmap& dst, const SamplingOptions& sampling,
                   CachingHint hint) const override;
  bool scalePixels(const Pixmap& dst, bool highQuality, CachingHint hint) const override;
  ImageInfo imageInfo() const override;
  int32_t width() const override { return imageInfo().width; }
  int32_t height() const override { return imageInfo().height; }
  ISize dimensions() const override { return {width(), height()}; }
  Ptr applyOrigin(int origin) const override;
  std::shared_ptr<Data> encode(EncodedImageFormat format, int quality) const override;
  std::shared_ptr<Data> encodePNG() const override;
  Ptr makeDrawnCopy(const RECT& src, int width, int height, const Paint& paint,
                    const SamplingOptions* sampling) const override;
  Ptr makeDrawnCopy(int width, int height, const Paint& paint,
                    const SamplingOptions* sampling) const override;
  Ptr makeDrawnCopy(int width, int height, const SamplingOptions* sampling) const override;
  Ptr resize(int width, int height, bool highQuality) const override;
  Ptr rotate(int code) const override;
  Ptr blur(const RECT& area, float sigma, TileMode mode) const override;
  std::shared_ptr<Shader> makeShader(TileMode tx, TileMode ty, const SamplingOptions& sampling,
                                     Matrix::Ptr local) const override;
  std::shared_ptr<Shader> makeShader(TileMode tx, TileMode ty, bool highQuality,
                                     Matrix::Ptr local) const override;
  Ptr makeRasterImage() const override;
  Ptr withDefaultMipmaps() const override;
  bool hasMipmaps() const override { return hasImage() && mipmaps_; }
  bool peekPixels(Pixmap* out) const override;

  // The pixels, decoded on first use (and kept, unless the hint says not to); null without
  // an image or when decoding fails.
  std::shared_ptr<const detail::RasterImage> raster(CachingHint hint = CachingHint::kAllow) const;
  bool hasImage() const { return raster_ || encoded_; }

 private:
  ImageImpl_Sk() = default;
  Ptr self() const;
  // A new image of this image drawn under the matrix (source to destination pixels) into
  // w x h pixels of this image's description.
  Ptr drawTransformed(int w, int h, const detail::M33& m) const;

  std::weak_ptr<ImageImpl_Sk> weak_self_;
  std::shared_ptr<const detail::RasterImage> raster_;
  std::shared_ptr<const detail::EncodedSource> encoded_;
  bool mipmaps_ = false;
};

}  // namespace qvr
