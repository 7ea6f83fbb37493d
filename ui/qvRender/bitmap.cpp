/*
 * Manages a block of pixels together with its size, colour type, alpha type and row pitch. A
 * description is checked and stored by setInfo, which drops the old pixels; memory then comes from
 * allocate or from the caller through installPixels or setPixels. Storage is held by shared
 * pointer, so a subset view and its parent use the same bytes. Colour reads, erasing and copies go
 * through pixel conversion helpers.
 */
#include "ui/qvRender/bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "ui/qvRender/detail/pixel_format.h"

namespace qvr {

int BytesPerPixel(int32_t colorType) {
  // The table is indexed by colour type, so it needs an entry for each value up to kLastColorType.
  static const int kBytes[] = {0, 1, 2, 2,  4, 4, 4, 4, 4, 4, 4, 4,
                               1, 8, 8, 16, 2, 2, 4, 2, 4, 8, 4, 1};
  if (colorType < 0 || colorType > kLastColorType) return 0;
  return kBytes[colorType];
}

namespace detail {

// The alpha type a colour type can carry; false when the pair is refused.
bool ValidateAlphaType(int32_t ct, int32_t at, int32_t* out) {
  if (ct < 0 || ct > kLastColorType || at < 0 || at > kUnpremul_AlphaType) return false;
  switch (ct) {
    case 0:
      *out = kUnknown_AlphaType;
      return true;
    case 1:
    case 17:
    case 19:  // alpha only
      // An alpha-only pixel has no colour to leave unmultiplied, so unpremultiplied is stored as
      // premultiplied.
      if (at == kUnknown_AlphaType) return false;
      *out = at == kUnpremul_AlphaType ? kPremul_AlphaType : at;
      return true;
    case 2:
    case 5:
    case 9:
    case 10:
    case 11:
    case 12:
    case 16:
    case 18:
    case 20:
    case 23:
      *out = kOpaque_AlphaType;  // no alpha channel
      return true;
    default:
      if (at == kUnknown_AlphaType) return false;
      *out = at;
      return true;
  }
}

size_t ComputeByteSize(const ImageInfo& info, size_t rowBytes) {
  if (info.height == 0) return 0;
  // The last row counts only its pixels, not the full pitch: 10 x 3 pixels of 4 bytes with a pitch
  // of 64 need 2 * 64 + 40 = 168 bytes. The 128-bit sum cannot wrap, and negative sizes are
  // refused below.
  const unsigned __int128 bytes =
      (unsigned __int128)(uint32_t)(info.height - 1) * rowBytes +
      (unsigned __int128)(uint32_t)info.width * BytesPerPixel(info.colorType);
  // Pixel offsets must fit a signed 32-bit integer.
  if (info.height < 0 || info.width < 0 || bytes > INT32_MAX) return SIZE_MAX;
  return static_cast<size_t>(bytes);
}

bool CopyPixels(const ImageInfo& srcInfo, const void* src, size_t srcRowBytes,
                const ImageInfo& dstInfo, void* dst, size_t dstRowBytes, int x, int y) {
  if (!src || !dst) return false;
  // The source rectangle x, y, dst size clipped to the source.
  const int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
  // 64-bit sums keep x plus the width from overflowing. With x = -2, a destination 5 wide and a
  // source 10 wide, l is 0 and r is 3: destination columns 2 to 4 are written, columns 0 and 1
  // keep their contents.
  const int64_t r = std::min<int64_t>(int64_t(x) + dstInfo.width, srcInfo.width);
  const int64_t b = std::min<int64_t>(int64_t(y) + dstInfo.height, srcInfo.height);
  if (l >= r || t >= b) return false;
  const int sb = BytesPerPixel(srcInfo.colorType), db = BytesPerPixel(dstInfo.colorType);
  if (!sb || !db) return false;
  // Equal formats are copied as raw rows, which also serves types that CanConvert refuses. An
  // unknown destination alpha type accepts the source's as it is.
  const bool same =
      srcInfo.colorType == dstInfo.colorType &&
      (srcInfo.alphaType == dstInfo.alphaType || dstInfo.alphaType == kUnknown_AlphaType);
  if (!same && (!CanConvert(srcInfo.colorType) || !CanConvert(dstInfo.colorType))) return false;
  for (int64_t sy = t; sy < b; ++sy) {
    const auto* s = static_cast<const uint8_t*>(src) + sy * srcRowBytes;
    auto* d = static_cast<uint8_t*>(dst) + (sy - y) * dstRowBytes;
    if (same) {
      std::memcpy(d + (l - x) * db, s + l * sb, size_t(r - l) * sb);
      continue;
    }
    for (int64_t sx = l; sx < r; ++sx) {
      WritePixel(d + (sx - x) * db, dstInfo.colorType, dstInfo.alphaType,
                 ReadPixel(s + sx * sb, srcInfo.colorType, srcInfo.alphaType));
    }
  }
  return true;
}

}  // namespace detail

Bitmap::Ptr Bitmap::Make() { return std::make_shared<BitmapImpl_Sk>(); }

Pixmap BitmapImpl_Sk::pixmap() const { return Pixmap(info_, pixels_, rowBytes_); }

size_t BitmapImpl_Sk::computeByteSize() const { return detail::ComputeByteSize(info_, rowBytes_); }

void BitmapImpl_Sk::setImmutable() {
  // The flag sits in the storage, so bitmaps sharing it through extractSubset become immutable
  // together; without storage nothing happens.
  if (storage_) storage_->setImmutable();
}

void BitmapImpl_Sk::reset() {
  info_ = {};
  rowBytes_ = 0;
  pixels_ = nullptr;
  storage_.reset();
}

// A refused description resets the bitmap, so earlier contents are gone after false as well as
// after true. The alpha type stored is the one ValidateAlphaType returned, which may differ from
// the one asked for.
bool BitmapImpl_Sk::setInfo(const ImageInfo& info, size_t rowBytes) {
  int32_t at = 0;
  const int bpp = BytesPerPixel(info.colorType);
  const int64_t minRow = int64_t(info.width) * bpp;
  if (!detail::ValidateAlphaType(info.colorType, info.alphaType, &at) || minRow > INT32_MAX ||
      rowBytes > INT32_MAX || info.width < 0 || info.height < 0) {
    reset();
    return false;
  }
  if (info.colorType == kUnknown_ColorType) {
    rowBytes = 0;
  } else if (rowBytes == 0) {
    // A pitch of 0 asks for packed rows: 10 pixels of 4 bytes give 40. An explicit pitch of 42 is
    // refused and 44 accepted.
    rowBytes = static_cast<size_t>(minRow);
  } else if (int64_t(rowBytes) < minRow || rowBytes % bpp != 0) {
    reset();
    return false;
  }
  storage_.reset();
  pixels_ = nullptr;
  info_ = {info.width, info.height, info.colorType, at};
  rowBytes_ = rowBytes;
  return true;
}

bool BitmapImpl_Sk::allocate() {
  if (info_.colorType == kUnknown_ColorType) return true;  // nothing to hold
  const size_t size = computeByteSize();
  // With a known colour type the pitch is 0 only when the width is 0, so a zero-width bitmap fails
  // here.
  if (rowBytes_ == 0 || size == SIZE_MAX) {
    reset();
    return false;
  }
  storage_ = detail::PixelStorage::Allocate(size);
  if (!storage_) {
    reset();
    return false;
  }
  pixels_ = storage_->addr();
  return true;
}

bool BitmapImpl_Sk::tryAllocPixelsFlags(const ImageInfo& info) {
  return setInfo(info, 0) && allocate();
}

bool BitmapImpl_Sk::tryAllocPixels() { return allocate(); }

bool BitmapImpl_Sk::tryAllocPixels(const ImageInfo& info) {
  const int64_t minRow = int64_t(info.width) * BytesPerPixel(info.colorType);
  return tryAllocPixels(info, minRow < INT32_MAX ? size_t(minRow) : 0);
}

bool BitmapImpl_Sk::tryAllocPixels(const ImageInfo& info, size_t rowBytes) {
  return setInfo(info, rowBytes) && allocate();
}

bool BitmapImpl_Sk::tryAllocN32Pixels(int width, int height, bool isOpaque) {
  return tryAllocPixels(ImageInfo{width, height, kBGRA_8888_ColorType,
                                  isOpaque ? kOpaque_AlphaType : kPremul_AlphaType},
                        0);
}

bool BitmapImpl_Sk::installPixels(const ImageInfo& info, void* pixels, size_t rowBytes) {
  return installPixels(info, pixels, rowBytes, nullptr, nullptr);
}

bool BitmapImpl_Sk::installPixels(const ImageInfo& info, void* pixels, size_t rowBytes,
                                  ReleaseProc release, void* context) {
  if (!setInfo(info, rowBytes)) {
    // The buffer is given back through release even on failure, so the caller must not free it
    // again.
    if (release) release(pixels, context);
    reset();
    return false;
  }
  if (!pixels) {
    // Null pixels keep the description but leave nothing to hold, so release runs at once.
    if (release) release(pixels, context);
    return true;
  }
  storage_ = detail::PixelStorage::Wrap(pixels, release, context);
  pixels_ = pixels;
  return true;
}

void BitmapImpl_Sk::setPixels(void* pixels) {
  storage_.reset();
  pixels_ = nullptr;
  if (!pixels || info_.colorType == kUnknown_ColorType) return;
  storage_ = detail::PixelStorage::Wrap(pixels, nullptr, nullptr);
  pixels_ = pixels;
}

void BitmapImpl_Sk::eraseColor(uint32_t argb) {
  if (!pixels_ || empty() || !detail::CanConvert(info_.colorType)) return;
  const int bpp = BytesPerPixel(info_.colorType);
  uint8_t px[4];
  // The colour is encoded once and copied to each pixel; px limits the types CanConvert accepts to
  // 4 bytes.
  detail::WritePixel(px, info_.colorType, info_.alphaType, detail::PremulFromArgb(argb));
  for (int y = 0; y < info_.height; ++y) {
    auto* row = static_cast<uint8_t*>(pixels_) + size_t(y) * rowBytes_;
    for (int x = 0; x < info_.width; ++x) std::memcpy(row + x * bpp, px, bpp);
  }
}

uint32_t BitmapImpl_Sk::getColor(int x, int y) const {
  if (!pixels_) return 0;
  return detail::ArgbFromPremul(detail::ReadPixel(getAddr(x, y), info_.colorType, info_.alphaType));
}

float BitmapImpl_Sk::getAlphaf(int x, int y) const {
  if (!pixels_) return 0;
  return detail::ReadPixel(getAddr(x, y), info_.colorType, info_.alphaType).a;
}

void* BitmapImpl_Sk::getAddr(int x, int y) const {
  if (!pixels_) return nullptr;
  return static_cast<uint8_t*>(pixels_) + size_t(y) * rowBytes_ +
         size_t(x) * BytesPerPixel(info_.colorType);
}

uint32_t* BitmapImpl_Sk::getAddr32(int x, int y) const {
  // The pitch counts bytes, so the row offset is added before the cast; the colour type must use 4
  // bytes per pixel.
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels_) + size_t(y) * rowBytes_ +
                                     size_t(x) * 4);
}

uint16_t* BitmapImpl_Sk::getAddr16(int x, int y) const {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pixels_) + size_t(y) * rowBytes_ +
                                     size_t(x) * 2);
}

uint8_t* BitmapImpl_Sk::getAddr8(int x, int y) const {
  return static_cast<uint8_t*>(pixels_) + size_t(y) * rowBytes_ + x;
}

bool BitmapImpl_Sk::extractSubset(Ptr dst, const RECT& subset) const {
  auto* d = dynamic_cast<BitmapImpl_Sk*>(dst.get());
  if (!d || !storage_) return false;
  const int32_t l = std::max(subset.left, 0), t = std::max(subset.top, 0);
  const int32_t r = std::min(subset.right, info_.width), b = std::min(subset.bottom, info_.height);
  if (l >= r || t >= b) return false;
  BitmapImpl_Sk view;
  view.info_ = {r - l, b - t, info_.colorType, info_.alphaType};
  view.rowBytes_ = rowBytes_;
  view.storage_ = storage_;
  // The view keeps the parent's pitch so its rows line up: with 4-byte pixels and a pitch of 64, a
  // corner at (2, 3) lies 3 * 64 + 8 = 200 bytes in. Filling a local first lets dst be this same
  // bitmap.
  view.pixels_ = getAddr(l, t);
  *d = view;
  return true;
}

bool BitmapImpl_Sk::readPixels(const ImageInfo& dstInfo, void* dstPixels, size_t dstRowBytes,
                               int srcX, int srcY) const {
  if (!pixels_) return false;
  return detail::CopyPixels(info_, pixels_, rowBytes_, dstInfo, dstPixels, dstRowBytes, srcX, srcY);
}

Image::Ptr BitmapImpl_Sk::asImage() const {
  auto raster = detail::RasterImage::Make(info_, pixels_, rowBytes_, storage_);
  if (!raster) return nullptr;
  return ImageImpl_Sk::Create(raster);
}

}  // namespace qvr
