/*
 * Checks CImage against PNG streams built in memory: the pixel layout after loading, the result of
 * AlphaBlend, failed decodes, the life of GDI+ and the reuse of device contexts. LoadBytes feeds
 * the encoded bytes to an image, and the results are read back as raw pixels through PixelAt and
 * GetPixelAddress or as drawn pixels from a ClearSurface. The GDI+ test needs every other CImage
 * to be gone when it starts, which holds here because the tests keep their images as locals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/gdiplus/gdiplus_image.h"
#include "ui/controls/testing/shadow_test_support.h"

namespace UiLib {
namespace {

using testing::ClearSurface;
using testing::MakePng;
using testing::Rgba;
using testing::StreamOver;

// Drops the stream as soon as Load returns, whether it worked or not. The tests read pixels after
// this, when the stream and the encoded bytes may be gone, so the image must not depend on either.
HRESULT LoadBytes(CImage* image, const std::vector<uint8_t>& bytes) {
  IStream* stream = StreamOver(bytes);
  const HRESULT hr = image->Load(stream);
  stream->Release();
  return hr;
}

// Reads four bytes as one 0xAARRGGBB word, so it suits 32-bit images only; at 24 bits it would run
// into the next pixel.
uint32_t PixelAt(const CImage& image, int x, int y) {
  return *reinterpret_cast<const uint32_t*>(image.GetPixelAddress(x, y));
}

TEST(CImage, LoadsAPngAsABottomUpSectionWithItsOwnBytes) {
  CImage image;
  ASSERT_EQ(LoadBytes(&image, MakePng(3, 2,
                                      {{50, 100, 200, 128},
                                       {1, 2, 3, 255},
                                       {0, 0, 0, 0},
                                       {255, 255, 255, 255},
                                       {9, 8, 7, 6},
                                       {10, 20, 30, 40}})),
            S_OK);
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
  EXPECT_EQ(image.GetBPP(), 32);
  EXPECT_TRUE(image.IsDIBSection());
  EXPECT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.GetTransparentColor(), -1);
  EXPECT_EQ(image.GetPitch(), -12) << "bottom-up rows of 3 x 4 bytes";
  DIBSECTION section{};
  ASSERT_EQ(GetObjectW(image.GetBitmap(), sizeof(section), &section), sizeof(section));
  // A positive height in the header marks a bottom-up section, which agrees with the negative
  // pitch above.
  EXPECT_EQ(section.dsBmih.biHeight, 2);
  EXPECT_EQ(image.GetPixelAddress(0, 0), static_cast<uint8_t*>(section.dsBm.bmBits) + 12)
      << "row 0 is last in memory";
  // Copied as decoded: not premultiplied here.
  EXPECT_EQ(PixelAt(image, 0, 0), 0x803264C8u);
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFF010203u);
  // The sixth pixel, {10, 20, 30, 40}, lands at column 2 of row 1: alpha 40 is 0x28, followed by
  // 0x0A, 0x14 and 0x1E.
  EXPECT_EQ(PixelAt(image, 2, 1), 0x280A141Eu);
}

TEST(CImage, AnOpaqueImageKeepsItsDepthAndBlendsWithoutAlpha) {
  CImage image;
  ASSERT_EQ(LoadBytes(&image, MakePng(2, 1, {{10, 20, 30, 0}, {40, 50, 60, 0}}, false)), S_OK);
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(image.GetBPP(), 24);
  ClearSurface surface(4, 1);
  // Two source pixels are stretched over four columns, so column 0 shows the first and column 3
  // the second. The checks mask off the top byte and compare colour alone.
  EXPECT_TRUE(image.AlphaBlend(surface.dc(), 0, 0, 4, 1, 0, 0, 2, 1));
  EXPECT_EQ(surface.At(0, 0) & 0xFFFFFF, 0x0A141Eu);
  EXPECT_EQ(surface.At(3, 0) & 0xFFFFFF, 0x28323Cu);
}

TEST(CImage, APaletteImageKeepsItsIndexesAndItsColourTable) {
  CImage image;
  ASSERT_EQ(
      LoadBytes(&image, testing::MakePalettePng(3, 1, {{255, 0, 0, 0}, {0, 0, 255, 0}}, {1, 0, 1})),
      S_OK);
  ASSERT_EQ(image.GetBPP(), 8);
  EXPECT_FALSE(image.HasAlpha());
  // The bytes are palette indexes, not colours: index 1 is the blue entry, so the drawn pixel 0
  // comes out as 0x0000FF.
  EXPECT_EQ(image.GetPixelAddress(0, 0)[0], 1);
  EXPECT_EQ(image.GetPixelAddress(1, 0)[0], 0);
  ClearSurface surface(3, 1);
  EXPECT_TRUE(image.AlphaBlend(surface.dc(), 0, 0, 3, 1, 0, 0, 3, 1));
  EXPECT_EQ(surface.At(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(surface.At(1, 0) & 0xFFFFFF, 0xFF0000u);
}

TEST(CImage, StreamsThatDoNotDecodeFailAndKeepTheImageEmpty) {
  CImage image;
  EXPECT_EQ(LoadBytes(&image, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}),
            E_FAIL);
  EXPECT_TRUE(image.IsNull());
  std::vector<uint8_t> cut = MakePng(8, 8, std::vector<Rgba>(64, {1, 2, 3, 4}));
  // Half a PNG still begins like one, so this failure has to come from the missing rest, unlike
  // the plain text above.
  cut.resize(cut.size() / 2);
  EXPECT_EQ(LoadBytes(&image, cut), E_FAIL);
  EXPECT_TRUE(image.IsNull());
}

TEST(CImage, PremultipliedPixelsBlendOverTheDestination) {
  CImage image;
  // Premultiplied by hand: white at half alpha.
  ASSERT_EQ(LoadBytes(&image, MakePng(1, 1, {{128, 128, 128, 128}})), S_OK);
  ClearSurface surface(2, 2);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  RECT all{0, 0, 2, 2};
  FillRect(surface.dc(), &all, black);
  DeleteObject(black);
  EXPECT_TRUE(image.AlphaBlend(surface.dc(), 0, 0, 2, 2, 0, 0, 1, 1));
  // Over black the destination adds nothing: 128 + 0 * (255 - 128) / 255 stays 128, which is 0x80.
  EXPECT_EQ(surface.At(1, 1) & 0xFFFFFF, 0x808080u);
}

TEST(CImage, TheLastImageShutsGdiplusDownAndTheNextStartsItAgain) {
  EXPECT_FALSE(CImage::IsGdiplusRunning());
  {
    CImage first;
    EXPECT_TRUE(CImage::IsGdiplusRunning());
    { CImage second; }
    EXPECT_TRUE(CImage::IsGdiplusRunning()) << "one image is still alive";
  }
  EXPECT_FALSE(CImage::IsGdiplusRunning());
  CImage again;
  EXPECT_TRUE(CImage::IsGdiplusRunning());
  EXPECT_EQ(LoadBytes(&again, MakePng(1, 1, {{1, 2, 3, 4}})), S_OK);
}

TEST(CImage, DeviceContextsAreCountedAndSharedThroughAFourSlotCache) {
  std::vector<CImage> images(6);
  for (CImage& image : images) ASSERT_EQ(LoadBytes(&image, MakePng(1, 1, {{1, 2, 3, 4}})), S_OK);

  HDC dc = images[0].GetDC();
  EXPECT_EQ(images[0].GetDC(), dc) << "a second use shares the context";
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), images[0].GetBitmap());
  images[0].ReleaseDC();
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), images[0].GetBitmap()) << "still in use";
  images[0].ReleaseDC();
  EXPECT_NE(GetCurrentObject(dc, OBJ_BITMAP), images[0].GetBitmap()) << "selected back out";
  // The context went into the cache when its use count reached zero, so another image now gets the
  // very same handle.
  EXPECT_EQ(images[1].GetDC(), dc) << "taken back from the cache";
  images[1].ReleaseDC();

  // Five at once: on return the first four fill the cache and the fifth pushes one out.
  std::vector<HDC> held;
  for (int i = 0; i < 5; ++i) held.push_back(images[i].GetDC());
  for (int i = 0; i < 5; ++i) images[i].ReleaseDC();
  // GetObjectType returns 0 for a handle that is no longer valid, which shows that the context was
  // deleted and not merely set aside.
  EXPECT_EQ(GetObjectType(held[0]), 0u) << "released first, pushed out last";
  for (int i = 1; i < 5; ++i) EXPECT_EQ(GetObjectType(held[i]), static_cast<DWORD>(OBJ_MEMDC));
  // The newest comes out first.
  EXPECT_EQ(images[5].GetDC(), held[4]);
  images[5].ReleaseDC();
}

}  // namespace
}  // namespace UiLib
