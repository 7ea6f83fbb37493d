/*
 * Turns the bytes of an encoded image into premultiplied 32-bit pixels at the size a request asks
 * for. The header gives the natural size, and both that and the target size must pass the caps
 * before a pixel is decoded. Decoding yields straight RGBA in a malloc buffer, which is resampled
 * if the sizes differ. A last pass premultiplies what is still straight, applies the mask and
 * reorders the bytes in place, then the buffer passes to the caller's GdiImagePixels.
 */
#include "ui/qvRender/gdi/gdi_image_pixels.h"

// PNG, JPEG and GIF go through the canvas path's decoders (libpng, libjpeg-turbo, giflib).
// BMP, which the canvas path does not read, through stb_image built here, private to this
// file, with only that format: stb's PSD, HDR, PIC, PNM and TGA are no input of the GDI path,
// and its PNG and JPEG readers trip over damaged files.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "generated/settings.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/qvRender/detail/codec.h"

namespace UiLib {

namespace {

struct Free {
  void operator()(unsigned char* p) const { std::free(p); }
};

// The product is computed as int, so 255 * 255 does not overflow. Division rounds down: colour 200
// at alpha 128 gives 25600 / 255 = 100. The result never exceeds alpha.
uint8_t Premultiply(uint8_t colour, uint8_t alpha) { return colour * alpha / 255; }

// The canvas path's header reader for its formats (WebP is not one of the GDI path's).
bool CanvasHeader(const uint8_t* data, size_t size, qvr::detail::EncodedHeader* h) {
  // A WebP header counts as not recognised, so such data falls through to stb_image, which is
  // built for BMP only and turns it down.
  return qvr::detail::ReadEncodedHeader(data, size, h) &&
         h->format != qvr::detail::EncodedFormat::kWebp;
}

// RGBA bytes in memory from malloc; null on any error.
unsigned char* DecodeRgba(const uint8_t* data, size_t size, int w, int h) {
  qvr::detail::EncodedHeader header;
  if (!CanvasHeader(data, size, &header)) {
    int dw = 0, dh = 0, channels = 0;
    unsigned char* rgba =
        stbi_load_from_memory(data, static_cast<int>(size), &dw, &dh, &channels, 4);
    // The caller sizes its loops and the resize by w and h from the header, so a decoder that
    // reports another size must not get through.
    if (rgba != nullptr && (dw != w || dh != h)) {
      std::free(rgba);
      return nullptr;
    }
    return rgba;
  }
  if (header.width != w || header.height != h) return nullptr;
  const size_t count = static_cast<size_t>(w) * h;
  // The decoders fill zeroed BGRA pixels.
  auto* px = static_cast<unsigned char*>(std::calloc(count, 4));
  if (px == nullptr) return nullptr;
  bool ok = false;
  switch (header.format) {
    case qvr::detail::EncodedFormat::kPng:
      ok = qvr::detail::PngDecodeStraight(data, size, header, px);
      break;
    case qvr::detail::EncodedFormat::kJpeg:
      ok = qvr::detail::JpegDecode(data, size, header, px);
      break;
    case qvr::detail::EncodedFormat::kGif:
      ok = qvr::detail::GifDecode(data, size, header, px);
      break;
    default:
      break;
  }
  if (!ok) {
    std::free(px);
    return nullptr;
  }
  // Swapping blue and red gives RGBA, the same order the stb_image branch returns, so the caller
  // needs one conversion only.
  for (size_t i = 0; i < count; ++i) std::swap(px[i * 4], px[i * 4 + 2]);
  return px;
}

}  // namespace

bool GdiImageSizeAllowed(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return false;
  if (width > pavoke::settings::kImageMaxSide || height > pavoke::settings::kImageMaxSide) {
    return false;
  }
  // The sides are known to be positive here, so the casts keep their values. An image of 1000 x
  // 500 counts as 2,000,000 bytes.
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 <=
         pavoke::settings::kImageMaxPixelBytes;
}

void GdiImageTargetSize(int32_t natural_width, int32_t natural_height,
                        const GdiImageRequest& request, int32_t* width, int32_t* height) {
  *width = natural_width;
  *height = natural_height;
  if (!request.scale) return;
  // An explicit size wins over any scale, but only when both sides are given. A negative side
  // passes here and is turned down later by GdiImageSizeAllowed.
  if (request.width != 0 && request.height != 0) {
    *width = request.width;
    *height = request.height;
    return;
  }
  const double variant = request.variantScale > 0 ? request.variantScale : 1.0;
  if (request.windowScale != 0) {
    // Natural 100 x 50 at window scale 1.5 from a 2x variant gives 75 x 37, as 37.5 is cut down.
    const double w = natural_width * static_cast<double>(request.windowScale) / variant;
    const double h = natural_height * static_cast<double>(request.windowScale) / variant;
    // Casting a double outside the int32_t range is undefined. NaN fails these comparisons too,
    // and the resulting 0, 0 is refused by GdiImageSizeAllowed.
    const bool fits = w >= 0 && h >= 0 && w <= INT32_MAX && h <= INT32_MAX;
    *width = fits ? static_cast<int32_t>(w) : 0;
    *height = fits ? static_cast<int32_t>(h) : 0;
    return;
  }
  // A 2.0 variant counts as 192 dpi, so a width of 200 becomes 100 before ScaleX. A variant below
  // 1/96 truncates to 0 and would divide by zero.
  int32_t variant_dpi = static_cast<int32_t>(variant * 96);
  if (variant_dpi <= 0) variant_dpi = 96;
  CDPI* dpi = CDPI::GetInstance();
  *width = dpi->ScaleX(static_cast<int32_t>(int64_t{natural_width} * 96 / variant_dpi));
  *height = dpi->ScaleY(static_cast<int32_t>(int64_t{natural_height} * 96 / variant_dpi));
}

bool ReadGdiImageSize(const uint8_t* data, size_t size, int* w, int* h) {
  // stb_image takes the length as an int, so larger data is refused before the cast.
  if (data == nullptr || size == 0 || size > INT_MAX) return false;
  qvr::detail::EncodedHeader header;
  if (CanvasHeader(data, size, &header)) {
    *w = header.width;
    *h = header.height;
    return true;
  }
  int channels = 0;
  return stbi_info_from_memory(data, static_cast<int>(size), w, h, &channels) != 0;
}

bool DecodeGdiImagePixels(const uint8_t* data, size_t size, const GdiImageRequest& request,
                          GdiImagePixels* out) {
  if (data == nullptr || size == 0 || size > INT_MAX) return false;
  int w = 0, h = 0;
  if (!ReadGdiImageSize(data, size, &w, &h)) return false;
  if (!GdiImageSizeAllowed(w, h)) return false;
  int32_t tw = 0, th = 0;
  GdiImageTargetSize(w, h, request, &tw, &th);
  if (!GdiImageSizeAllowed(tw, th)) return false;

  // stb_image allocates with malloc.
  std::unique_ptr<unsigned char, Free> rgba(DecodeRgba(data, size, w, h));
  if (!rgba) return false;
  const size_t natural = static_cast<size_t>(w) * h;
  bool premultiplied = false;
  if (tw != w || th != h) {
    // Weighting colours by alpha first keeps the hidden colour of transparent pixels from bleeding
    // into their neighbours during resampling.
    if (request.premultiplyBeforeResize) {
      unsigned char* p = rgba.get();
      for (size_t i = 0; i < natural; ++i, p += 4) {
        if (p[3] == 255) continue;
        p[0] = Premultiply(p[0], p[3]);
        p[1] = Premultiply(p[1], p[3]);
        p[2] = Premultiply(p[2], p[3]);
      }
      premultiplied = true;
    }
    std::unique_ptr<unsigned char, Free> resized(
        static_cast<unsigned char*>(std::malloc(static_cast<size_t>(tw) * th * 4)));
    if (!resized) return false;
    if (!stbir_resize_uint8(rgba.get(), w, h, 0, resized.get(), tw, th, 0, 4)) return false;
    // The move frees the natural-size pixels; from here on the buffer holds tw * th pixels.
    rgba = std::move(resized);
  }

  // RGBA bytes become BGRA values in place.
  const size_t count = static_cast<size_t>(tw) * th;
  unsigned char* src = rgba.get();
  // Source and destination share one buffer. Both advance four bytes a pixel, and the four
  // channels are copied out before the pixel is overwritten.
  auto* dst = reinterpret_cast<uint32_t*>(rgba.get());
  out->alpha = false;
  for (size_t i = 0; i < count; ++i, src += 4) {
    uint8_t r = src[0], g = src[1], b = src[2];
    const uint8_t a = src[3];
    if (a != 255) {
      if (!premultiplied) {
        r = Premultiply(r, a);
        g = Premultiply(g, a);
        b = Premultiply(b, a);
      }
      out->alpha = true;
    }
    if (premultiplied) {
      // The resizer's filter overshoots per channel: a colour must stay within its alpha.
      r = std::min(r, a);
      g = std::min(g, a);
      b = std::min(b, a);
    }
    uint32_t pixel = uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
    // The comparison sees the final premultiplied value, so edge pixels blended by the resize no
    // longer match the mask. With both values at 0, only fully transparent pixels match and they
    // stay 0.
    if (pixel == request.mask) {
      pixel = request.maskReplacement;
      out->alpha = true;
    }
    dst[i] = pixel;
  }
  out->width = tw;
  out->height = th;
  // Ownership moves to the GdiPixelBuffer, which also releases with std::free. Every failure
  // returns before out is first written.
  out->bgra = GdiPixelBuffer(reinterpret_cast<uint32_t*>(rgba.release()), count);
  return true;
}

}  // namespace UiLib
