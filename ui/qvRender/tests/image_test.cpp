/*
 * Checks the image layer from encoded bytes to pixels and back: decoding, encoding, resizing,
 * turning, blurring and copying. Most tests paint a simple pattern, send it through the operation,
 * read the result back as premultiplied BGRA and probe a few pixels chosen away from blurred or
 * lossy edges. Fixtures come from other encoders, and one test reads the layer's PNG with stb, so
 * a mistake shared by the layer's own reader and writer can still show. Several tests also compare
 * pointers, because returning the same object or a new one is part of what they fix.
 */
#include <gtest/gtest.h>

#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "testing/pixel_probe.h"
#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/canvas.h"
#include "ui/qvRender/exif_orientation.h"
#include "ui/qvRender/tests/image_fixtures.h"

namespace qvr {
namespace {

using pavoke::testing::PixelAt;
using pavoke::testing::PixelNear;
using testing::Bytes;
using testing::Decode;
using testing::Read;

// Each colour is either opaque or wholly zero, so premultiplying leaves it unchanged and the same
// constant serves as source colour and as expected pixel.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kNone = 0;

// Quadrants: red, green / blue, transparent (or white where the format has no alpha).
uint32_t Quadrants(int x, int y, int w, int h, uint32_t fourth) {
  // The halves split at w / 2 and h / 2: at 8 x 6 the columns 0-3 are left and the rows 0-2 are
  // top.
  if (y < h / 2) return x < w / 2 ? kRed : kGreen;
  return x < w / 2 ? kBlue : fourth;
}

// Distinct corners on a grey field: the probes of the transforms follow them.
uint32_t Corners(int x, int y, int w, int h) {
  // Four different corner colours tell a mirrored result from a turned one, which a symmetric
  // pattern could not.
  if (x == 0 && y == 0) return kRed;
  if (x == w - 1 && y == 0) return kGreen;
  if (x == 0 && y == h - 1) return kBlue;
  if (x == w - 1 && y == h - 1) return kWhite;
  return 0xFF808080;
}

TEST(ImageDecode, EachFormatDecodesToItsPixels) {
  // The lambdas below repeat these sizes as the literals 8 and 6, so change them together.
  const int w = 8, h = 6;
  struct Case {
    const char* name;
    Bytes bytes;
    bool hasAlpha;
    // Zero for the lossless formats. The whole 8 x 6 JPEG fits in one 8 x 8 block, so the loss
    // from the hard quadrant edges reaches the probed pixels as well.
    int tolerance;
  } cases[] = {
      {"png", testing::PngOf(w, h, [](int x, int y) { return Quadrants(x, y, 8, 6, kNone); }), true,
       0},
      {"jpeg", testing::JpegOf(w, h, [](int x, int y) { return Quadrants(x, y, 8, 6, kWhite); }),
       false, 40},
      {"webp",
       testing::WebpLosslessOf(w, h, [](int x, int y) { return Quadrants(x, y, 8, 6, kNone); }),
       true, 0},
      {"gif", testing::GifOf(w, h, [](int x, int y) { return Quadrants(x, y, 8, 6, kNone); }), true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto img = Decode(c.bytes);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), w);
    EXPECT_EQ(img->height(), h);
    EXPECT_EQ(img->imageInfo().colorType, kBGRA_8888_ColorType);
    EXPECT_EQ(img->imageInfo().alphaType, c.hasAlpha ? kPremul_AlphaType : kOpaque_AlphaType);
    // Decoding is lazy: nothing to peek at until a raster form is made.
    Pixmap pm;
    EXPECT_FALSE(img->peekPixels(&pm));
    const auto back = Read(img);
    // A failed read leaves w at 0, so this stops the test before the probes look into an empty
    // buffer.
    ASSERT_EQ(back.w, w);
    // The probes sit one pixel in from the outer sides, clear of the colour changes at x = 4 and y
    // = 3.
    EXPECT_TRUE(PixelNear(back.view(), 1, 1, kRed, c.tolerance));
    EXPECT_TRUE(PixelNear(back.view(), 6, 1, kGreen, c.tolerance));
    EXPECT_TRUE(PixelNear(back.view(), 1, 4, kBlue, c.tolerance));
    EXPECT_TRUE(PixelNear(back.view(), 6, 4, c.hasAlpha ? kNone : kWhite, c.tolerance));
    auto raster = img->makeRasterImage();
    ASSERT_TRUE(raster);
    EXPECT_TRUE(raster->peekPixels(&pm));
  }
}

TEST(ImageDecode, PartialAlphaIsPremultiplied) {
  auto img = Decode(testing::PngOf(2, 1, [](int, int) { return 0x80FF0000u; }));
  ASSERT_TRUE(img);
  // Red 255 at alpha 128 premultiplies to 128, and the tolerance of 1 leaves room for rounding.
  // The temporary ReadBack lives until the end of the full expression, so its view is still valid
  // inside the macro.
  EXPECT_TRUE(PixelNear(Read(img).view(), 0, 0, 0x80800000, 1));
}

// The CRC that PNG chunks carry, computed bit by bit without a table: it starts from all ones,
// takes the low bit first and inverts the result.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// A PNG made of a signature and an IHDR chunk of the given size, with a valid CRC.
Bytes PngHeaderOnly(uint32_t w, uint32_t h) {
  // Eight signature bytes, the chunk length 13 and the chunk type: 16 bytes, with the IHDR data
  // following.
  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  };
  be32(w);
  be32(h);
  b.insert(b.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  // The CRC covers the chunk type and its 13 data bytes, 17 in all, but not the length, so it
  // starts at 8 + 4 = 12.
  be32(Crc32(b.data() + 12, 17));
  // The header of a first data chunk, where reading the header stops.
  b.insert(b.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
  return b;
}

TEST(ImageDecode, RefusesNonImagesAndSizesOverTheCaps) {
  EXPECT_FALSE(Image::MakeFromEncoded(nullptr));
  EXPECT_FALSE(Decode({}));
  const char text[] = "this is not an image at all";
  EXPECT_FALSE(Decode(Bytes(text, text + sizeof text)));
  const Bytes png = testing::PngOf(4, 4, [](int, int) { return kRed; });
  EXPECT_FALSE(Decode(Bytes(png.begin(), png.begin() + 8)));  // the signature alone
  // A header without pixel data is accepted, so the refusals below come from the sizes and not
  // from the absent body.
  EXPECT_TRUE(Decode(PngHeaderOnly(16384, 16)));
  EXPECT_FALSE(Decode(PngHeaderOnly(100000, 100000)));
  EXPECT_FALSE(Decode(PngHeaderOnly(16385, 1)));              // a side over 16,384
  // Each side is within its limit, but 16,384 x 4,097 x 4 bytes is one row, 65,536 bytes, more
  // than 256 MiB.
  EXPECT_FALSE(Decode(PngHeaderOnly(16384, 16384 / 4 + 1)));  // pixels over 256 MiB
  Bytes gif = testing::GifOf(2, 2, [](int, int) { return kRed; });
  // The two 16-bit sizes follow the six-byte GIF signature. The frame inside still says 2 x 2, so
  // the screen size alone has to cause the refusal.
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // logical screen 65,535 x 65,535
  EXPECT_FALSE(Decode(gif));
}

TEST(ImageDecode, ErrorsInTheBodyShowWhenPixelsAreNeeded) {
  // Both factors are odd, so the colour depends on whether x + y is odd: a red and blue
  // checkerboard.
  const Bytes png =
      testing::PngOf(64, 64, [](int x, int y) { return (x * 7 + y * 13) % 2 ? kRed : kBlue; });
  // The front half keeps the header, which is enough to make an image and know its size, but loses
  // the end of the pixel stream.
  auto img = Decode(Bytes(png.begin(), png.begin() + png.size() / 2));
  ASSERT_TRUE(img);  // the header is whole
  EXPECT_EQ(img->width(), 64);
  // The filler value marks untouched pixels. The same buffer serves as the read target first and
  // as the canvas later.
  std::vector<uint32_t> px(64 * 64, 0x12345678);
  EXPECT_FALSE(img->readPixels({64, 64, kBGRA_8888_ColorType, kPremul_AlphaType}, px.data(), 256, 0,
                               0, CachingHint::kAllow));
  EXPECT_FALSE(img->makeRasterImage());
  EXPECT_FALSE(img->encodePNG());
  EXPECT_FALSE(img->makeShader(TileMode::kClamp, TileMode::kClamp, false, nullptr));
  // Drawn, it leaves the canvas as it was.
  auto canvas =
      Canvas::MakeRasterDirect({64, 64, kBGRA_8888_ColorType, kPremul_AlphaType}, px.data(), 256);
  canvas->drawImage(img, 0, 0, SamplingOptions{}, nullptr);
  // The middle pixel must have survived the failed read as well as the draw, since both were given
  // this buffer.
  EXPECT_EQ(px[64 * 32 + 32], 0x12345678u);
}

TEST(ImageEncode, PngDecodesBackToTheSamePixels) {
  // The largest values are 6 * 36 = 216, 4 * 50 = 200 and 6 * 30 + 4 = 184, so each fits its byte
  // and the channels never overlap. Alpha runs from 0 in the first column upwards.
  auto src = testing::RasterOf(7, 5, [](int x, int y) {
    return uint32_t((x * 36) << 24 | (y * 50) << 16 | 0x80 << 8 | (x * 30 + y));
  });
  auto png = src->encodePNG();
  ASSERT_TRUE(png);
  // An independent reader and the layer's own decoder both give the pixels back.
  int w = 0, h = 0, n = 0;
  // The last argument asks for four channels whatever the file holds, so the result can be
  // compared with RGBA bytes directly.
  stbi_uc* rgba = stbi_load_from_memory(static_cast<const stbi_uc*>(png->data()), int(png->size()),
                                        &w, &h, &n, 4);
  ASSERT_TRUE(rgba);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  std::vector<uint8_t> want(7 * 5 * 4);
  // The expected bytes come from the source image and not from the colour function, because
  // premultiplying at low alpha has already lost precision.
  src->readPixels({7, 5, kRGBA_8888_ColorType, kUnpremul_AlphaType}, want.data(), 28, 0, 0,
                  CachingHint::kAllow);
  EXPECT_EQ(0, std::memcmp(rgba, want.data(), want.size()));
  stbi_image_free(rgba);
  auto back = Image::MakeFromEncoded(png);
  ASSERT_TRUE(back);
  // Exact equality: taking the alpha out for the PNG and multiplying it in again must bring back
  // the same premultiplied words.
  EXPECT_EQ(Read(back).px, Read(src).px);
  // Re-encoding a decoded image encodes its pixels, not the bytes it came from.
  const Bytes file = testing::PngOf(3, 3, [](int, int) { return kGreen; });
  auto again = Decode(file)->encodePNG();
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->equals(testing::DataOf(file).get()));
}

TEST(ImageEncode, IcoJpegWebpAndRefusedFormats) {
  auto img = testing::RasterOf(300, 200, [](int x, int y) { return x < 150 ? kRed : kBlue; });
  auto ico = img->encode(EncodedImageFormat::kICO, 50);
  ASSERT_TRUE(ico);
  // Without this check the subtraction of 22 below could wrap round.
  ASSERT_GT(ico->size(), 22u);
  const auto* b = static_cast<const uint8_t*>(ico->data());
  const uint32_t pngSize = uint32_t(ico->size() - 22);
  // A 6-byte directory and one 16-byte entry: type 1, one image, size bytes left at 0, one plane,
  // 32 bits, then the little-endian length of the PNG and its offset, 22.
  const uint8_t header[22] = {0,
                              0,
                              1,
                              0,
                              1,
                              0,
                              0,
                              0,
                              0,
                              0,
                              1,
                              0,
                              32,
                              0,
                              uint8_t(pngSize),
                              uint8_t(pngSize >> 8),
                              uint8_t(pngSize >> 16),
                              uint8_t(pngSize >> 24),
                              22,
                              0,
                              0,
                              0};
  EXPECT_EQ(0, std::memcmp(b, header, 22));
  EXPECT_EQ(0, std::memcmp(b + 22, "\x89PNG", 4));
  // The payload must match encodePNG byte for byte, so the quality of 50 has no effect on it.
  EXPECT_EQ(0, std::memcmp(b + 22, img->encodePNG()->data(), pngSize));
  EXPECT_FALSE(img->encode(EncodedImageFormat::kWBMP, 50));
  EXPECT_FALSE(img->encode(EncodedImageFormat::kGIF, 50));

  auto jpeg = Image::MakeFromEncoded(img->encode(EncodedImageFormat::kJPEG, 90));
  ASSERT_TRUE(jpeg);
  // Both probes are far from the colour change at x = 150, where JPEG loss would be strongest, so
  // a tolerance of 8 is enough.
  EXPECT_TRUE(PixelNear(Read(jpeg).view(), 20, 20, kRed, 8));
  EXPECT_TRUE(PixelNear(Read(jpeg).view(), 280, 180, kBlue, 8));

  auto half = testing::RasterOf(16, 8, [](int x, int) { return x < 8 ? 0x80FF0000u : kGreen; });
  auto lossless = Image::MakeFromEncoded(half->encode(EncodedImageFormat::kWEBP, 100));
  ASSERT_TRUE(lossless);
  // At quality 100 WebP has to be exact, half-transparent pixels included; at 80 a probe inside
  // the opaque half is only compared loosely.
  EXPECT_EQ(Read(lossless).px, Read(half).px);
  auto lossy = Image::MakeFromEncoded(half->encode(EncodedImageFormat::kWEBP, 80));
  ASSERT_TRUE(lossy);
  EXPECT_TRUE(PixelNear(Read(lossy).view(), 12, 4, kGreen, 12));
}

TEST(ImageTransform, ResizeKeepsTheSameObjectAtItsOwnSize) {
  auto img = testing::RasterOf(10, 6, [](int, int) { return kRed; });
  // At an unchanged size the image itself comes back, whichever quality is asked for.
  EXPECT_EQ(img->resize(10, 6, true), img);
  EXPECT_EQ(img->resize(10, 6, false), img);
  auto big = img->resize(20, 12, true);
  ASSERT_TRUE(big);
  EXPECT_NE(big, img);
  EXPECT_EQ(big->width(), 20);
  // The last corner must be full red: sampling at the border may not mix in transparent pixels
  // from outside.
  EXPECT_TRUE(PixelNear(Read(big).view(), 19, 11, kRed, 1));
  EXPECT_FALSE(img->resize(0, 5, true));
  // Pixels that cannot be had give no image rather than a crash.
  EXPECT_FALSE(img->resize(40000, 40000, false));
}

TEST(ImageTransform, HighQualityReductionAveragesThroughMipmaps) {
  // One-pixel stripes: averaged they are grey; a plain bilinear pick lands near one stripe.
  auto stripes = testing::RasterOf(64, 64, [](int x, int) { return x % 2 ? kWhite : 0xFF000000; });
  // Each output pixel covers about 64 / 7 = 9.1 stripes, so an average of black and white comes to
  // about 0x80.
  auto hq = Read(stripes->resize(7, 7, true));
  auto plain = Read(stripes->resize(7, 7, false));
  ASSERT_EQ(hq.w, 7);
  ASSERT_EQ(plain.w, 7);
  EXPECT_TRUE(PixelNear(hq.view(), 0, 3, 0xFF808080, 8));
  // The centre of output pixel 0 falls at 0.5 * 64 / 7 = 4.57 in the source. Bilinear sampling
  // there mixes about 93% of black stripe 4 with 7% of white stripe 5, roughly 0x12. One channel
  // is enough, as the result is grey.
  const uint32_t g = PixelAt(plain.view(), 0, 3) & 0xFF;
  EXPECT_TRUE(g < 0x30 || g > 0xD0) << std::hex << g;
}

TEST(ImageTransform, RotateByQuarterTurns) {
  auto img = testing::RasterOf(40, 20, [](int x, int y) { return Corners(x, y, 40, 20); });
  // Codes 0, 1 and 2 turn the image clockwise by 90, 180 and 270 degrees, and the odd quarter
  // turns swap the sides. Code 7 turns nothing, yet still has to give a new object.
  struct Case {
    int code, w, h;
    int redX, redY;  // where the source's top-left pixel lands
  } cases[] = {{0, 20, 40, 19, 0}, {1, 40, 20, 39, 19}, {2, 20, 40, 0, 39}, {7, 40, 20, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto r = img->rotate(c.code);
    ASSERT_TRUE(r);
    EXPECT_NE(r, img);
    ASSERT_EQ(r->width(), c.w);
    ASSERT_EQ(r->height(), c.h);
    EXPECT_TRUE(PixelNear(Read(r).view(), c.redX, c.redY, kRed));
  }
  // Clockwise: the source's bottom-left comes up to the top-left.
  EXPECT_TRUE(PixelNear(Read(img->rotate(0)).view(), 0, 0, kBlue));
}

TEST(ImageTransform, EachExifOrientation) {
  auto img = testing::RasterOf(40, 20, [](int x, int y) { return Corners(x, y, 40, 20); });
  const Bytes jpeg = testing::JpegOf(16, 8, [](int, int) { return kRed; });
  // Where the two top corners land is different for each of the eight orientations, so two probes
  // identify the transform. Orientations 5 to 8 swap width and height; 6, for instance, sends the
  // top edge to the right side.
  struct Case {
    int origin, w, h;
    int tlX, tlY, trX, trY;  // where the source's top-left and top-right pixels land
  } cases[] = {
      {1, 40, 20, 0, 0, 39, 0},   {2, 40, 20, 39, 0, 0, 0}, {3, 40, 20, 39, 19, 0, 19},
      {4, 40, 20, 0, 19, 39, 19}, {5, 20, 40, 0, 0, 0, 39}, {6, 20, 40, 19, 0, 19, 39},
      {7, 20, 40, 19, 39, 19, 0}, {8, 20, 40, 0, 39, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    // The tag is read in both byte orders and the tagged file must still decode; the pixel
    // transform is checked separately, on the raster image.
    for (bool bigEndian : {false, true}) {
      const Bytes tagged = testing::WithExifOrientation(jpeg, c.origin, bigEndian);
      EXPECT_EQ(ReadExifOrientation(tagged.data(), tagged.size()), c.origin);
      EXPECT_TRUE(Decode(tagged));
    }
    auto o = img->applyOrigin(c.origin);
    ASSERT_TRUE(o);
    ASSERT_EQ(o->width(), c.w);
    ASSERT_EQ(o->height(), c.h);
    const auto back = Read(o);
    EXPECT_TRUE(PixelNear(back.view(), c.tlX, c.tlY, kRed));
    EXPECT_TRUE(PixelNear(back.view(), c.trX, c.trY, kGreen));
  }
  // Orientation 1 needs no work and returns the image itself, while values outside 1 to 8 give no
  // image.
  EXPECT_EQ(img->applyOrigin(1), img);
  EXPECT_FALSE(img->applyOrigin(0));
  EXPECT_FALSE(img->applyOrigin(9));
}

// Whatever is missing, cut off or out of range, the reader answers 1, the upright orientation, so
// callers need no separate error path.
TEST(ImageTransform, ExifOrientationReaderRefusesWhatItCannotTrust) {
  const Bytes jpeg = testing::JpegOf(8, 8, [](int, int) { return kRed; });
  EXPECT_EQ(ReadExifOrientation(jpeg.data(), jpeg.size()), 1);  // no EXIF segment
  const Bytes nine = testing::WithExifOrientation(jpeg, 9, false);
  EXPECT_EQ(ReadExifOrientation(nine.data(), nine.size()), 1);
  const Bytes six = testing::WithExifOrientation(jpeg, 6, true);
  // The TIFF block starts at byte 12, its directory at 20 and the orientation entry at 34, with
  // the value at 42. The cuts leave nothing, a broken marker, a header without its directory and
  // an unfinished orientation entry. An answer of 6 would mean bytes past the cut were read.
  for (size_t cut : {size_t(0), size_t(3), size_t(20), size_t(40)}) {
    EXPECT_EQ(ReadExifOrientation(six.data(), cut), 1) << cut;
  }
  EXPECT_EQ(ReadExifOrientation(nullptr, 100), 1);
  const Bytes png = testing::PngOf(2, 2, [](int, int) { return kRed; });
  EXPECT_EQ(ReadExifOrientation(png.data(), png.size()), 1);
}

TEST(ImageTransform, BlurKeepsTheAreaSizeAndTakesInItsNeighbours) {
  // Red left of x = 10, transparent from there on.
  auto img = testing::RasterOf(30, 30, [](int x, int) { return x < 10 ? kRed : kNone; });
  // The area begins exactly where the red ends, so any red in the result has come from outside it.
  const RECT area{10, 10, 20, 20};
  auto blurred = img->blur(area, 2, TileMode::kDecal);
  ASSERT_TRUE(blurred);
  EXPECT_EQ(blurred->width(), 10);
  EXPECT_EQ(blurred->height(), 10);
  const auto b = Read(blurred);
  // The red beyond the area's left edge bleeds in, and fades away from it.
  const uint32_t edge = PixelAt(b.view(), 0, 5) >> 24, inner = PixelAt(b.view(), 6, 5) >> 24;
  // The first column's centre lies 0.5 pixels from the edge, a quarter of sigma 2, which leaves
  // about 40% of 255, or 102. Column 6 is more than three sigmas away and almost clear.
  EXPECT_GT(edge, 40u);
  EXPECT_LT(edge, 160u);
  EXPECT_LT(inner, 5u);
  // At the image's corner the tile mode supplies the neighbours: none (decal) or itself.
  auto solid = testing::RasterOf(20, 20, [](int, int) { return kRed; });
  // Beyond the corner each axis loses about 40% to emptiness, so roughly 0.6 * 0.6 of the alpha
  // remains, about 91.
  EXPECT_LT(Read(solid->blur({0, 0, 8, 8}, 2, TileMode::kDecal)).px[0] >> 24, 200u);
  EXPECT_TRUE(
      PixelNear(Read(solid->blur({0, 0, 8, 8}, 2, TileMode::kClamp)).view(), 0, 0, kRed, 1));
  // Sigma 0 gives the area itself; an area of width 0 an image object without pixels.
  auto same = img->blur({5, 0, 15, 4}, 0, TileMode::kClamp);
  ASSERT_TRUE(same);
  // The area starts at x = 5, so result columns 4 and 5 are source columns 9 and 10, the last red
  // one and the first transparent one.
  EXPECT_TRUE(PixelNear(Read(same).view(), 4, 0, kRed));
  EXPECT_TRUE(PixelNear(Read(same).view(), 5, 0, kNone));
  auto none = img->blur({5, 5, 5, 15}, 2, TileMode::kClamp);
  ASSERT_TRUE(none);
  // Both sides become 0, although the area is 10 high.
  EXPECT_EQ(none->width(), 0);
  EXPECT_EQ(none->height(), 0);
}

TEST(ImageTransform, DrawnCopyShortcutAndEmptySource) {
  auto img = testing::RasterOf(6, 4, [](int, int) { return kRed; });
  const RECT zero{0, 0, 0, 0};
  // At the image's own size with a default paint an empty source rectangle still returns the image
  // itself; at another size it draws nothing and the copy stays transparent.
  EXPECT_EQ(img->makeDrawnCopy(zero, 6, 4, Paint(), nullptr), img);
  auto other = img->makeDrawnCopy(zero, 3, 2, Paint(), nullptr);
  ASSERT_TRUE(other);
  EXPECT_TRUE(PixelNear(Read(other).view(), 1, 1, kNone));
  auto scaled = img->makeDrawnCopy(12, 8, nullptr);
  ASSERT_TRUE(scaled);
  EXPECT_NE(scaled, img);
  EXPECT_TRUE(PixelNear(Read(scaled).view(), 11, 7, kRed));
  Paint half;
  half.color.a = 0.5f;
  // The size is unchanged, but the paint's alpha has to show, so the image cannot simply be
  // returned. The tolerance covers 0.5 * 255 = 127.5 going either way.
  EXPECT_TRUE(PixelNear(Read(img->makeDrawnCopy(6, 4, half, nullptr)).view(), 2, 2, 0x80800000, 2));
}

TEST(ImageTransform, MipmapsAndRasterForms) {
  auto lazy = Decode(testing::PngOf(4, 4, [](int, int) { return kBlue; }));
  ASSERT_TRUE(lazy);
  EXPECT_FALSE(lazy->hasMipmaps());
  auto mip = lazy->withDefaultMipmaps();
  ASSERT_TRUE(mip);
  EXPECT_NE(mip, lazy);
  EXPECT_TRUE(mip->hasMipmaps());
  // Building the mipmaps must leave the full-size pixels readable, even though the source was
  // still undecoded.
  EXPECT_TRUE(PixelNear(Read(mip).view(), 3, 3, kBlue));
  auto raster = lazy->makeRasterImage();
  ASSERT_TRUE(raster);
  auto again = raster->makeRasterImage();
  Pixmap a, b;
  ASSERT_TRUE(raster->peekPixels(&a));
  ASSERT_TRUE(again->peekPixels(&b));
  EXPECT_EQ(a.addr(), b.addr());  // already raster: the same pixels, a new object
  EXPECT_NE(again, raster);
}

}  // namespace
}  // namespace qvr
