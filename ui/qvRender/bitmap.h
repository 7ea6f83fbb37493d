// A mutable pixel buffer with its description.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/qvRender/detail/pixel_storage.h"
#include "ui/qvRender/image.h"
#include "ui/qvRender/pixmap.h"
#include "ui/qvRender/qvr_types.h"

namespace qvr {

class Bitmap {
 public:
  using Ptr = std::shared_ptr<Bitmap>;
  using ReleaseProc = void (*)(void* pixels, void* context);

  // An empty bitmap: no pixels, 0 x 0, colour type unknown.
  static Ptr Make();

  virtual Pixmap pixmap() const = 0;
  virtual ImageInfo info() const = 0;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  virtual bool empty() const = 0;
  virtual bool isNull() const = 0;
  virtual size_t rowBytes() const = 0;
  virtual void* getPixels() const = 0;
  // SIZE_MAX on overflow or above the signed 32-bit range.
  virtual size_t computeByteSize() const = 0;
  virtual bool isImmutable() const = 0;
  virtual void setImmutable() = 0;
  virtual void reset() = 0;
  virtual bool setInfo(const ImageInfo& info, size_t rowBytes) = 0;
  virtual bool tryAllocPixelsFlags(const ImageInfo& info) = 0;
  virtual bool tryAllocPixels() = 0;
  virtual bool tryAllocPixels(const ImageInfo& info) = 0;
  virtual bool tryAllocPixels(const ImageInfo& info, size_t rowBytes) = 0;
  virtual bool tryAllocN32Pixels(int width, int height, bool isOpaque) = 0;
  virtual bool installPixels(const ImageInfo& info, void* pixels, size_t rowBytes) = 0;
  virtual bool installPixels(const ImageInfo& info, void* pixels, size_t rowBytes,
                             ReleaseProc release, void* context) = 0;
  virtual void setPixels(void* pixels) = 0;
  virtual void eraseColor(uint32_t argb) = 0;
  virtual uint32_t getColor(int x, int y) const = 0;
  virtual float getAlphaf(int x, int y) const = 0;
  virtual void* getAddr(int x, int y) const = 0;
  virtual uint32_t* getAddr32(int x, int y) const = 0;
  virtual uint16_t* getAddr16(int x, int y) const = 0;
  virtual uint8_t* getAddr8(int x, int y) const = 0;
  // Makes dst a view of the subset (clipped to this bitmap) sharing the pixels.
  virtual bool extractSubset(Ptr dst, const RECT& subset) const = 0;
  virtual bool readPixels(const ImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int srcX,
                          int srcY) const = 0;
  virtual Image::Ptr asImage() const = 0;

 protected:
  // The owning shared pointer deletes the implementation directly.
  ~Bitmap() = default;
};

class BitmapImpl_Sk final : public Bitmap {
 public:
  Pixmap pixmap() const override;
  ImageInfo info() const override { return info_; }
  int32_t width() const override { return info_.width; }
  int32_t height() const override { return info_.height; }
  bool empty() const override { return info_.width <= 0 || info_.height <= 0; }
  bool isNull() const override { return !storage_; }
  size_t rowBytes() const override { return rowBytes_; }
  void* getPixels() const override { return pixels_; }
  size_t computeByteSize() const override;
  bool isImmutable() const override { return storage_ && storage_->immutable(); }
  void setImmutable() override;
  void reset() override;
  bool setInfo(const ImageInfo& info, size_t rowBytes) override;
  bool tryAllocPixelsFlags(const ImageInfo& info) override;
  bool tryAllocPixels() override;
  bool tryAllocPixels(const ImageInfo& info) override;
  bool tryAllocPixels(const ImageInfo& info, size_t rowBytes) override;
  bool tryAllocN32Pixels(int width, int height, bool isOpaque) override;
  bool installPixels(const ImageInfo& info, void* pixels, size_t rowBytes) override;
  bool installPixels(const ImageInfo& info, void* pixels, size_t rowBytes, ReleaseProc release,
                     void* context) override;
  void setPixels(void* pixels) override;
  void eraseColor(uint32_t argb) override;
  uint32_t getColor(int x, int y) const override;
  float getAlphaf(int x, int y) const override;
  void* getAddr(int x, int y) const override;
  uint32_t* getAddr32(int x, int y) const override;
  uint16_t* getAddr16(int x, int y) const override;
  uint8_t* getAddr8(int x, int y) const override;
  bool extractSubset(Ptr dst, const RECT& subset) const override;
  bool readPixels(const ImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes, int srcX,
                  int srcY) const override;
  Image::Ptr asImage() const override;

 private:
  bool allocate();

  ImageInfo info_;
  size_t rowBytes_ = 0;
  void* pixels_ = nullptr;
  std::shared_ptr<detail::PixelStorage> storage_;
};

namespace detail {

// Size of pixels of that description and row pitch; SIZE_MAX on overflow or above 2^31 - 1.
size_t ComputeByteSize(const ImageInfo& info, size_t rowBytes);
bool ValidateAlphaType(int32_t colorType, int32_t alphaType, int32_t* out);
// Copies the part of the source at (x, y) that falls inside it into the destination,
// converting colour types; false when nothing falls inside or a type cannot be converted.
bool CopyPixels(const ImageInfo& srcInfo, const void* src, size_t srcRowBytes,
                const ImageInfo& dstInfo, void* dst, size_t dstRowBytes, int x, int y);

}  // namespace detail

}  // namespace qvr
