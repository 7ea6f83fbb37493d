#include "ui/qvRender/gdi/gdi_image_pixels.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"

namespace UiLib {
namespace {

// Straight RGBA pixels encoded as a PNG in memory.
std::vector<uint8_t> Png(int w, int h, const std::vector<uint32_t>& rgba) {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> raw;
  for (uint32_t p : rgba) {
    raw.push_back(p >> 24);
    raw.push_back(p >> 16);
    raw.push_back(p >> 8);
    raw.push_back(p);
  }
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &bytes, w, h, 4, raw.data(), w * 4);
  return bytes;
}

std::vector<uint32_t> Solid(int count, uint32_t rgba) { return std::vector<uint32_t>(count, rgba); }

TEST(GdiImagePixels, PremultipliesAndMasks) {
  // Opaque red, half-transparent green, opaque magenta (the mask), fully transparent blue.
  const auto png = Png(4, 1, {0xFF0000FF, 0x00FF0080, 0xFF00FFFF, 0x0000FF00});
  GdiImageRequest request;
  request.mask = 0xFFFF00FF;
  GdiImagePixels out;
  ASSERT_TRUE(DecodeGdiImagePixels(png.data(), png.size(), request, &out));
  ASSERT_EQ(out.width, 4);
  ASSERT_EQ(out.height, 1);
  EXPECT_EQ(out.bgra[0], 0xFFFF0000u);
  EXPECT_EQ(out.bgra[1], 0x80008000u);  // 255 x 128 / 255 = 128
  EXPECT_EQ(out.bgra[2], 0u);           // masked: fully transparent
  EXPECT_EQ(out.bgra[3], 0u);
  EXPECT_TRUE(out.alpha);

  request.maskReplacement = 0x80402010;
  ASSERT_TRUE(DecodeGdiImagePixels(png.data(), png.size(), request, &out));
  EXPECT_EQ(out.bgra[2], 0x80402010u);
}

TEST(GdiImagePixels, MaskSetsTheAlphaFlagOfAnOpaqueImage) {
  const auto png = Png(2, 1, {0xFF0000FF, 0x00FF00FF});
  GdiImageRequest request;
  GdiImagePixels out;
  ASSERT_TRUE(DecodeGdiImagePixels(png.data(), png.size(), request, &out));
  EXPECT_FALSE(out.alpha);
  request.mask = 0xFF00FF00;
  ASSERT_TRUE(DecodeGdiImagePixels(png.data(), png.size(), request, &out));
  EXPECT_TRUE(out.alpha);
  EXPECT_EQ(out.bgra[0], 0xFFFF0000u);
  EXPECT_EQ(out.bgra[1], 0u);
}

TEST(GdiImagePixels, TargetSizes) {
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  const struct {
    bool scale;
    int32_t width, height;
    float window_scale, variant_scale;
    int32_t expect_w, expect_h;
  } cases[] = {
      {false, 0, 0, 0, 1, 30, 20},    // natural size
      {false, 64, 64, 2, 1, 30, 20},  // sizes count only with scale
      {true, 0, 0, 0, 1, 45, 30},     // screen DPI 144
      {true, 0, 0, 0, 2, 23, 15},     // 2x variant: 15 x 10, then x 1.5
      {true, 0, 0, 2, 1, 60, 40},     // window scale
      {true, 0, 0, 1.5f, 2, 22, 15},  // 30 x 1.5 / 2 truncated
      {true, 64, 0, 2, 1, 60, 40},    // one size alone does not count
      {true, 64, 16, 2, 1, 64, 16},
  };
  for (const auto& c : cases) {
    GdiImageRequest request;
    request.scale = c.scale;
    request.width = c.width;
    request.height = c.height;
    request.windowScale = c.window_scale;
    request.variantScale = c.variant_scale;
    int32_t w = 0, h = 0;
    GdiImageTargetSize(30, 20, request, &w, &h);
    EXPECT_EQ(w, c.expect_w) << c.scale << " " << c.window_scale << " " << c.variant_scale;
    EXPECT_EQ(h, c.expect_h) << c.scale << " " << c.window_scale << " " << c.variant_scale;
  }
}

TEST(GdiImagePixels, ResizesPremultipliedOrStraight) {
  // A 2 x 1 image of transparent white and opaque black, halved to one pixel.
  const auto png = Png(2, 1, {0xFFFFFF00, 0x000000FF});
  GdiImageRequest request;
  request.scale = true;
  request.width = 1;
  request.height = 1;
  GdiImagePixels out;
  ASSERT_TRUE(DecodeGdiImagePixels(png.data(), png.size(), request, &out));
  ASSERT_EQ(out.bgra.size(), 1u);
  const uint32_t premultiplied_first = out.bgra[0];
  EXPECT_NEAR(premultiplied_first >> 24, 128, 2);
  // Premultiplied first, the transparent white adds nothing: the colour stays near black.
  EXPECT_LE(premultiplied_first & 0xFF, 2u);
  request.premultiplyBeforeResize = false;
  ASSERT_TRUE(DecodeGdiImagePixels(png.data(), png.size(), request, &out));
  // Straight alpha: white bleeds in (128 grey at alpha 128, premultiplied after).
  EXPECT_NEAR(out.bgra[0] & 0xFF, 64, 3);
  EXPECT_TRUE(out.alpha);

  // Enlarged premultiplied (a damaged BMP the fuzz target found), the filter's overshoot
  // never leaves a colour above its alpha.
  const std::vector<uint8_t> bmp = {
      0x42, 0x4d, 0xa2, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8a, 0x00, 0x00, 0x00, 0x7c,
      0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00,
      0x03, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0xff,
      0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x60, 0xb0, 0x00, 0x00, 0x1e, 0x9b, 0x73, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x1e, 0xc8, 0x0a, 0x7f, 0x1e, 0xc8, 0xff, 0xff, 0x0a, 0x7f, 0x1e, 0xc8,
      0x0a, 0x7f, 0x01, 0x00, 0x7f, 0xfd, 0xa1, 0x91, 0x13, 0x98, 0x1e, 0xc8, 0x0a, 0x7f, 0x7f,
      0x0a, 0x1e, 0xc8, 0x1e, 0xc8, 0x0a, 0x7f};
  request.premultiplyBeforeResize = true;
  request.width = 16;
  request.height = 4;
  ASSERT_TRUE(DecodeGdiImagePixels(bmp.data(), bmp.size(), request, &out));
  ASSERT_EQ(out.bgra.size(), 64u);
  for (size_t i = 0; i < out.bgra.size(); ++i) {
    const uint32_t p = out.bgra[i], a = p >> 24;
    EXPECT_LE(p >> 16 & 0xFF, a) << i;
    EXPECT_LE(p & 0xFF, a) << i;
    EXPECT_LE(p >> 8 & 0xFF, a) << i;
  }
}

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The formats the engine ships decode; those stb_image also knows (PNM, TGA, PSD, HDR, PIC)
// are no image here.
TEST(GdiImagePixels, ReadsOnlyTheShippedFormats) {
  const uint8_t red_rgb[] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  std::vector<uint8_t> bmp, jpeg, tga;
  stbi_write_bmp_to_func(Append, &bmp, 2, 2, 3, red_rgb);
  stbi_write_jpg_to_func(Append, &jpeg, 2, 2, 3, red_rgb, 95);
  stbi_write_tga_to_func(Append, &tga, 2, 2, 3, red_rgb);
  // One red pixel, its colour the first of a two-entry table.
  std::vector<uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0xf0,
                              0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
  const std::string pnm =
      "P6\n2 2\n255\n" + std::string(reinterpret_cast<const char*>(red_rgb), 12);
  for (const std::vector<uint8_t>* file : {&bmp, &jpeg, &gif}) {
    GdiImagePixels out;
    ASSERT_TRUE(DecodeGdiImagePixels(file->data(), file->size(), GdiImageRequest{}, &out));
    ASSERT_GE(out.bgra.size(), 1u);
    EXPECT_NEAR(out.bgra[0] >> 16 & 0xFF, 255, 8);
    EXPECT_NEAR(out.bgra[0] & 0xFFFF, 0, 8);
    EXPECT_EQ(out.bgra[0] >> 24, 255u);
  }
  GdiImagePixels out;
  EXPECT_FALSE(DecodeGdiImagePixels(tga.data(), tga.size(), GdiImageRequest{}, &out));
  EXPECT_FALSE(DecodeGdiImagePixels(reinterpret_cast<const uint8_t*>(pnm.data()), pnm.size(),
                                    GdiImageRequest{}, &out));
}

TEST(GdiImagePixels, RefusesWhatIsOverTheCaps) {
  EXPECT_TRUE(GdiImageSizeAllowed(16384, 4096));
  EXPECT_FALSE(GdiImageSizeAllowed(16385, 1));
  EXPECT_FALSE(GdiImageSizeAllowed(1, 16385));
  EXPECT_FALSE(GdiImageSizeAllowed(16384, 4097));  // over 256 MiB of pixels
  EXPECT_FALSE(GdiImageSizeAllowed(0, 10));
  EXPECT_FALSE(GdiImageSizeAllowed(-1, -1));

  // A PNG header claiming 20000 x 1 is refused before its pixels are read.
  auto png = Png(1, 1, Solid(1, 0xFFFFFFFF));
  png[16] = 0;
  png[17] = 0;
  png[18] = 0x4E;
  png[19] = 0x20;
  GdiImageRequest request;
  GdiImagePixels out;
  EXPECT_FALSE(DecodeGdiImagePixels(png.data(), png.size(), request, &out));

  // So is a small image asked for at a size over the caps.
  const auto small = Png(2, 2, Solid(4, 0xFFFFFFFF));
  request.scale = true;
  request.windowScale = 20000;
  EXPECT_FALSE(DecodeGdiImagePixels(small.data(), small.size(), request, &out));

  const uint8_t garbage[] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(DecodeGdiImagePixels(garbage, sizeof garbage, GdiImageRequest{}, &out));
  EXPECT_FALSE(DecodeGdiImagePixels(nullptr, 0, GdiImageRequest{}, &out));
}

}  // namespace
}  // namespace UiLib
