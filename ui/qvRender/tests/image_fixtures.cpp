/*
 * Builds small encoded images in memory from a colour function, and reads decoded images back as
 * pixels for the tests to probe. The PNG, JPEG and WebP makers first expand the colours to RGBA
 * bytes, while the GIF maker builds its own palette. Results gather in a byte vector, either
 * through a write callback or by copying the encoder's buffer. From there the bytes go through a
 * data object to the image decoder, and the read helper turns an image into premultiplied BGRA
 * words.
 */
#include "ui/qvRender/tests/image_fixtures.h"

#include <gif_lib.h>
#include <webp/encode.h>

#include <cstring>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "ui/qvRender/bitmap.h"

namespace qvr::testing {

namespace {

// Writes the channels one byte at a time, so the R, G, B, A order holds whatever the host's byte
// order: 0x80FF0000 becomes FF 00 00 80.
std::vector<uint8_t> Rgba(int w, int h, const ColorFn& color) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = color(x, y);
      uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      p[0] = c >> 16 & 255;
      p[1] = c >> 8 & 255;
      p[2] = c & 255;
      p[3] = c >> 24;
    }
  }
  return rgba;
}

// The stb writers may call this several times for one image, so it appends and never clears; ctx
// is the caller's vector.
void Append(void* ctx, void* data, int n) {
  auto* out = static_cast<Bytes*>(ctx);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
}

// giflib takes a returned count other than n as a failed write.
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

}  // namespace

Bytes PngOf(int w, int h, const ColorFn& color) {
  Bytes out;
  const auto rgba = Rgba(w, h, color);
  stbi_write_png_to_func(Append, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

Bytes JpegOf(int w, int h, const ColorFn& color, int quality) {
  Bytes out;
  const auto rgba = Rgba(w, h, color);
  // stb's JPEG writer ignores the fourth channel, so any alpha in the colours is lost.
  stbi_write_jpg_to_func(Append, &out, w, h, 4, rgba.data(), quality);
  return out;
}

Bytes WebpLosslessOf(int w, int h, const ColorFn& color) {
  const auto rgba = Rgba(w, h, color);
  uint8_t* mem = nullptr;
  const size_t n = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &mem);
  // The encoder allocates the buffer itself, so it is copied out before WebPFree gives it back.
  // With no output, the null pointer and length 0 make an empty vector.
  Bytes out(mem, mem + n);
  WebPFree(mem);
  return out;
}

Bytes GifOf(int w, int h, const ColorFn& color) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  std::vector<uint32_t> palette;
  std::vector<GifPixelType> index(size_t(w) * h);
  // -1 tells giflib that no index is transparent.
  int transparent = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = color(x, y);
      // Palette entries are numbered in the order they first appear, compared with their alpha:
      // red, green, blue, transparent become 0, 1, 2, 3.
      size_t i = 0;
      while (i < palette.size() && palette[i] != c) ++i;
      if (i == palette.size()) palette.push_back(c);
      if (c >> 24 == 0) transparent = static_cast<int>(i);
      index[size_t(y) * w + x] = static_cast<GifPixelType>(i);
    }
  }
  // Pads short palettes with opaque black. Colour functions must give at most four distinct
  // values, since a fifth would be cut here while its index stayed in the pixels.
  palette.resize(4, 0xFF000000);
  GifColorType colors[4];
  for (int i = 0; i < 4; ++i) {
    colors[i] = {static_cast<GifByteType>(palette[i] >> 16 & 255),
                 static_cast<GifByteType>(palette[i] >> 8 & 255),
                 static_cast<GifByteType>(palette[i] & 255)};
  }
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // The version goes out with the screen descriptor, so it must be chosen first; the graphics
  // control extension belongs to GIF89a.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 2, 0, map);
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparent};
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  // A graphics control block applies to the image that follows it, so it has to precede the image
  // descriptor.
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  for (int y = 0; y < h; ++y) EGifPutLine(gif, &index[size_t(y) * w], w);
  EGifCloseFile(gif, &err);
  // giflib keeps its own copy of the screen's colour map, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

Bytes WithExifOrientation(const Bytes& jpeg, int orientation, bool bigEndian) {
  // Both writers follow the requested byte order, and u32 is built from u16, so the same sequence
  // of calls gives either an "MM" or an "II" block.
  auto u16 = [&](Bytes* v, uint32_t x) {
    if (bigEndian) {
      v->push_back(x >> 8 & 255);
      v->push_back(x & 255);
    } else {
      v->push_back(x & 255);
      v->push_back(x >> 8 & 255);
    }
  };
  auto u32 = [&](Bytes* v, uint32_t x) {
    if (bigEndian) {
      u16(v, x >> 16);
      u16(v, x & 0xFFFF);
    } else {
      u16(v, x & 0xFFFF);
      u16(v, x >> 16);
    }
  };
  Bytes tiff = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
  u16(&tiff, 42);
  u32(&tiff, 8);
  u16(&tiff, 2);  // two entries: a resolution unit first, then the orientation
  u16(&tiff, 0x0128);
  u16(&tiff, 3);
  u32(&tiff, 1);
  u16(&tiff, 2);
  u16(&tiff, 0);
  u16(&tiff, 0x0112);
  u16(&tiff, 3);
  u32(&tiff, 1);
  // A short sits in the first two bytes of the four-byte value field, in both byte orders. Writing
  // it as one u32 would put a big-endian value in the wrong half.
  u16(&tiff, uint32_t(orientation));
  u16(&tiff, 0);
  u32(&tiff, 0);  // no next IFD
  Bytes seg{0xFF, 0xE1};
  // The length counts its own two bytes but not the marker: 2 + 6 + 38 = 46.
  const size_t len = 2 + 6 + tiff.size();
  seg.push_back(uint8_t(len >> 8));
  seg.push_back(uint8_t(len & 255));
  seg.insert(seg.end(), {'E', 'x', 'i', 'f', 0, 0});
  seg.insert(seg.end(), tiff.begin(), tiff.end());
  // The input must hold at least the two SOI bytes that are split off here.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), seg.begin(), seg.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::shared_ptr<Data> DataOf(const Bytes& bytes) {
  return DataImpl_Sk::Make(detail::DataBytes::MakeWithCopy(bytes.data(), bytes.size()));
}

Image::Ptr Decode(const Bytes& bytes) { return Image::MakeFromEncoded(DataOf(bytes)); }

uint32_t Premul(uint32_t c) {
  const uint32_t a = c >> 24;
  // Adding 127 rounds to nearest: 255 at alpha 128 gives (32640 + 127) / 255 = 128, so 0x80FF0000
  // becomes 0x80800000.
  auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
  return a << 24 | m(c >> 16 & 255) << 16 | m(c >> 8 & 255) << 8 | m(c & 255);
}

Image::Ptr RasterOf(int w, int h, const ColorFn& color) {
  auto b = Bitmap::Make();
  b->tryAllocN32Pixels(w, h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) *b->getAddr32(x, y) = Premul(color(x, y));
  }
  return b->asImage();
}

// The size is filled in after the pixels were read, so w == 0 tells a caller that there is nothing
// to probe. A view of the result points into its vector and must not outlive it.
ReadBack Read(const Image::Ptr& image) {
  ReadBack r;
  if (!image || image->width() <= 0) return r;
  std::vector<uint32_t> px(size_t(image->width()) * image->height());
  if (!image->readPixels({image->width(), image->height(), kBGRA_8888_ColorType, kPremul_AlphaType},
                         px.data(), size_t(image->width()) * 4, 0, 0, CachingHint::kAllow)) {
    return r;
  }
  r.px = std::move(px);
  r.w = image->width();
  r.h = image->height();
  return r;
}

}  // namespace qvr::testing
