/*
 * Encodes a RasterImage as PNG, JPEG, WebP or icon bytes in the caller's vector. PNG and WebP
 * first convert the pixels to tightly packed unpremultiplied rows, JPEG asks for premultiplied
 * BGRA, and the icon wraps the output of the PNG encoder. libpng hands its bytes to a callback
 * that appends to the vector, and its errors jump back into one helper that holds the setjmp. The
 * buffers stay in that helper's caller, so a jump skips no destructor of theirs.
 */
#include "ui/qvRender/detail/encoders.h"

#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/detail/heap_buffer.h"
#include "ui/qvRender/detail/jpeg_io.h"
#include "ui/qvRender/detail/sampler.h"

namespace qvr::detail {

namespace {

// The pixels as 8-bit four-channel rows of the given order and alpha type.
bool Convert(const RasterImage& img, int32_t colorType, int32_t alphaType,
             HeapBuffer<uint8_t>* out) {
  const ImageInfo dst{img.info.width, img.info.height, colorType, alphaType};
  // The rows are packed with no padding, so callers can step by width * 4 whatever rowBytes the
  // source has.
  if (!out->allocate(size_t(img.info.width) * img.info.height * 4)) return false;
  return CopyPixels(img.info, img.pixels, img.rowBytes, dst, out->data(),
                    size_t(img.info.width) * 4, 0, 0);
}

// The io pointer is the output vector that EncodePng registers with png_set_write_fn.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + n);
  } catch (const std::bad_alloc&) {
    // No exception may cross libpng: its own error path unwinds the write.
    png_error(png, "out of memory");
  }
}
void PngFlush(png_structp) {}
// libpng requires its error handler not to return, so this lands in the setjmp of PngRows, which
// then returns false.
void PngError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void PngWarning(png_structp, png_const_charp) {}

// The row pointers belong to the caller and must stay valid until this returns.
bool PngRows(png_structp png, png_infop info, int w, int h, bool alpha, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // With all filters allowed libpng chooses one per row, which costs time but usually packs
  // better.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  // Opaque images go out as RGB: the filler byte of each pixel is dropped.
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// Low byte first, as the icon format wants: 22 becomes the bytes 22, 0.
void Put16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(x & 255);
  v->push_back(x >> 8 & 255);
}

}  // namespace

bool EncodePng(const RasterImage& img, std::vector<uint8_t>* out) {
  const bool alpha = img.info.alphaType != kOpaque_AlphaType;
  HeapBuffer<uint8_t> rgba;
  if (!Convert(img, kRGBA_8888_ColorType, kUnpremul_AlphaType, &rgba)) return false;
  const int w = img.info.width, h = img.info.height;
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[y] = rgba.data() + size_t(y) * w * 4;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // PngWrite only appends, so bytes already in the vector would end up before the PNG signature.
  out->clear();
  bool ok = false;
  if (info) {
    png_set_write_fn(png, out, PngWrite, PngFlush);
    ok = PngRows(png, info, w, h, alpha, rows.data());
  }
  // Reached after success and after a jump alike, so the structs are freed on both paths.
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return ok;
}

bool EncodeJpeg(const RasterImage& src, int quality, std::vector<uint8_t>* out) {
  // The no-op deleter makes this a borrowed pointer: the caller still owns src, so nothing may
  // keep it beyond this call.
  auto img = AsPremulBgra(std::shared_ptr<const RasterImage>(&src, [](const RasterImage*) {}));
  if (!img) return false;
  return JpegEncodeBgrx(img->pixels, img->rowBytes, img->info.width, img->info.height,
                        std::clamp(quality, 0, 100), out);
}

bool EncodeWebp(const RasterImage& img, int quality, std::vector<uint8_t>* out) {
  HeapBuffer<uint8_t> bgra;
  if (!Convert(img, kBGRA_8888_ColorType, kUnpremul_AlphaType, &bgra)) return false;
  WebPConfig config;
  if (!WebPConfigInit(&config)) return false;
  quality = std::clamp(quality, 0, 100);
  // Only exactly 100, after clamping, is lossless; 99 is still lossy at quality 99.
  if (quality == 100) {
    // For lossless coding the quality is the compression effort.
    config.lossless = 1;
    config.quality = 75;
  } else {
    config.quality = float(quality);
  }
  WebPPicture pic;
  if (!WebPPictureInit(&pic)) return false;
  // Makes the import fill the ARGB plane instead of YUV, which lossless coding needs to keep the
  // exact colours.
  pic.use_argb = 1;
  pic.width = img.info.width;
  pic.height = img.info.height;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  const bool ok =
      WebPPictureImportBGRA(&pic, bgra.data(), img.info.width * 4) && WebPEncode(&config, &pic);
  // Copied before the writer is cleared, since clearing frees its memory.
  if (ok) out->assign(writer.mem, writer.mem + writer.size);
  WebPPictureFree(&pic);
  WebPMemoryWriterClear(&writer);
  return ok;
}

bool EncodeIco(const RasterImage& img, std::vector<uint8_t>* out) {
  std::vector<uint8_t> png;
  // The PNG goes to its own vector because its length must be written ahead of it, in a 32-bit
  // field.
  if (!EncodePng(img, &png) || png.size() > UINT32_MAX) return false;
  out->clear();
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, 1);  // one image
  // Width, height, colour count, reserved: 0 stands for "256 or more" and is written for
  // every size.
  out->insert(out->end(), {0, 0, 0, 0});
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  const uint32_t n = static_cast<uint32_t>(png.size());
  // The length goes out as two halves, low first: 70000 is written as 4464, then 1.
  Put16(out, n & 0xFFFF);
  Put16(out, n >> 16);
  // 6 bytes of header plus one 16-byte entry; a second entry would move this offset.
  Put16(out, 22);  // offset of the image data
  Put16(out, 0);
  out->insert(out->end(), png.begin(), png.end());
  return true;
}

}  // namespace qvr::detail
