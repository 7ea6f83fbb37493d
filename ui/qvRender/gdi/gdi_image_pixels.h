// The pixels of a GDI image record: a PNG, JPEG or GIF file decoded by the canvas path's
// decoders, or a BMP file by stb_image (built with that format only), sized for the screen,
// premultiplied and masked, as 32-bit BGRA values ready for a DIB section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace UiLib {

struct GdiImageRequest {
  // Without scale the natural size is kept.
  bool scale = false;
  // With scale and both given, the size to load at; with either 0, the screen's scale.
  int32_t width = 0;
  int32_t height = 0;
  // A pixel equal to the mask (read as 0xAARRGGBB) becomes the replacement, 0 = transparent.
  uint32_t mask = 0;
  uint32_t maskReplacement = 0;
  // The window's scale, 0 while unset (the screen DPI is used then).
  float windowScale = 0;
  // The scale of the resource variant the file came from (2.0 for the 2x folder).
  float variantScale = 1;
  // Premultiply before resampling; else resample straight alpha and premultiply after.
  bool premultiplyBeforeResize = true;
};

// Pixels in memory from malloc (the decoder's own buffer, converted where it lies).
class GdiPixelBuffer {
 public:
  GdiPixelBuffer() = default;
  GdiPixelBuffer(uint32_t* pixels, size_t count) : pixels_(pixels), count_(pixels ? count : 0) {}
  size_t size() const { return count_; }
  const uint32_t* data() const { return pixels_.get(); }
  uint32_t operator[](size_t i) const { return pixels_[i]; }

 private:
  struct Free {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint32_t[], Free> pixels_;
  size_t count_ = 0;
};

struct GdiImagePixels {
  int32_t width = 0;
  int32_t height = 0;
  GdiPixelBuffer bgra;  // premultiplied, top row first
  bool alpha = false;   // some pixel is not fully opaque
};

// True when a decoded image of that size stays within the decoding caps (pixels a side and
// bytes of 32-bit pixels) and is not empty.
bool GdiImageSizeAllowed(int64_t width, int64_t height);

// The size `request` asks for an image of the natural size; 0, 0 when it cannot be had.
void GdiImageTargetSize(int32_t natural_width, int32_t natural_height,
                        const GdiImageRequest& request, int32_t* width, int32_t* height);

// The natural size from the file's header, without decoding; false for no PNG, JPEG, BMP or
// GIF header.
bool ReadGdiImageSize(const uint8_t* data, size_t size, int* width, int* height);

// False when the data is no PNG, JPEG, BMP or GIF image, when the image or the size it is to
// be loaded at is over the caps (checked before any pixel is decoded), or when memory runs
// out. Besides the decoder's own, at most the natural and the target pixels are held at once.
bool DecodeGdiImagePixels(const uint8_t* data, size_t size, const GdiImageRequest& request,
                          GdiImagePixels* out);

}  // namespace UiLib
