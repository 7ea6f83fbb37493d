/*
 * Checks the path of an image from file bytes to pixels on a surface: loading with mask and
 * scaling, then drawing as a nine-part grid, tiled, faded or from a description string. The
 * drawing tests build their bitmaps in memory, while most loading tests register encoded files
 * under a name with a TestFileReader. That reader and the screen DPI are set up before the first
 * load, since both influence what is loaded. Marker pixels in the sources show where each part of
 * an image lands.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "testing/test_support.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/gdi/tests/gdi_surface.h"
#include "ui/qvRender/gdi/tests/gdi_test_images.h"

namespace UiLib {
namespace {

using testing::Channel;
using testing::FakePaintHost;
using testing::Png;
using testing::Surface;
using testing::TestFileReader;

// A bitmap of the given pixels (0xAARRGGBB, premultiplied).
struct Bitmap {
  // Rows run from the top without padding, as 32-bit rows need none, so the vector can be copied
  // in one piece. It must hold no more than w x h pixels.
  Bitmap(int w, int h, const std::vector<uint32_t>& argb) {
    bitmap = CreateTopDownDIB32(w, h, &bits);
    std::memcpy(bits, argb.data(), argb.size() * 4);
  }
  // The object owns the handle, and bits points into the bitmap's own memory, so neither may be
  // used after this.
  ~Bitmap() { DeleteObject(bitmap); }
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
};

// 30 x 30 in nine 10 x 10 parts of their own colour; the top-left part has a marker pixel at
// its inner corner.
constexpr uint32_t kPart[9] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000,
                               0xFF600000, 0xFF700000, 0xFF800000, 0xFF900000};
// The part colours have no green, so this pixel cannot be mistaken for one of them.
constexpr uint32_t kMarker = 0xFF00FF00;

std::vector<uint32_t> NineParts() {
  std::vector<uint32_t> px(30 * 30);
  for (int y = 0; y < 30; ++y) {
    // Integer division picks the part: x = 25, y = 12 gives 1 x 3 + 2 = 5, the right edge.
    for (int x = 0; x < 30; ++x) px[y * 30 + x] = kPart[(y / 10) * 3 + x / 10];
  }
  // This has to follow the loop, which would otherwise overwrite the marker.
  px[9 * 30 + 9] = kMarker;
  return px;
}

TEST(CGdiRendererDrawImage, NineGridKeepsCornersAndStretchesEdgesAndCentre) {
  const Bitmap image(30, 30, NineParts());
  const RECT dest = {0, 0, 100, 40};
  for (bool alpha : {false, true}) {
    for (bool hole : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "alpha " << alpha << " hole " << hole);
      Surface s(100, 40, 0xFFFFFFFF);
      // Corners of 10 pixels leave a middle of 80 x 20 in the 100 x 40 target, so the centre
      // covers x 10 to 89 and y 10 to 29. With the hole set, that area must keep the white of the
      // fresh surface.
      CGdiRenderer::DrawImage(s.dc(), image.bitmap, dest, dest, {0, 0, 30, 30}, {10, 10, 10, 10},
                              alpha, 255, hole, false, false);
      const struct {
        int x, y;
        uint32_t colour;
      } probes[] = {
          {0, 0, kPart[0]},
          {8, 8, kPart[0]},
          {9, 9, kMarker},  // unscaled corner
          {10, 0, kPart[1]},
          {50, 5, kPart[1]},
          {89, 9, kPart[1]},  // top edge 80 x 10
          {90, 0, kPart[2]},
          {99, 9, kPart[2]},
          {5, 10, kPart[3]},
          {5, 29, kPart[3]},
          {95, 20, kPart[5]},
          {0, 30, kPart[6]},
          {50, 35, kPart[7]},
          {99, 39, kPart[8]},
          {10, 10, hole ? 0xFFFFFFFF : kPart[4]},
          {50, 20, hole ? 0xFFFFFFFF : kPart[4]},
          {89, 29, hole ? 0xFFFFFFFF : kPart[4]},
      };
      // Wine's HALFTONE stretching writes alpha 0, so the opaque path is compared by colour.
      const uint32_t compared = alpha ? 0xFFFFFFFF : 0xFFFFFF;
      for (const auto& p : probes) {
        EXPECT_EQ(s.At(p.x, p.y) & compared, p.colour & compared) << p.x << "," << p.y;
      }
    }
  }
}

TEST(CGdiRendererDrawImage, TilingInXGivesColumnsAsTallAsTheCentre) {
  // A 10-pixel-wide source whose first column is green.
  std::vector<uint32_t> px(10 * 10, 0xFF0000FF);
  // The green column marks the left edge of each tile, so the probes can tell where a tile starts.
  for (int y = 0; y < 10; ++y) px[y * 10] = 0xFF00FF00;
  const Bitmap image(10, 10, px);
  Surface s(30, 30, 0xFFFFFFFF);
  const RECT dest = {0, 0, 25, 30};
  // Only x is tiled. The 10-pixel tiles start at 0, 10 and 20, and each is stretched from 10 to 30
  // rows, which the probes at y 0, 15 and 29 confirm.
  CGdiRenderer::DrawImage(s.dc(), image.bitmap, dest, dest, {0, 0, 10, 10}, {0, 0, 0, 0}, false,
                          255, false, true, false);
  for (int y : {0, 15, 29}) {
    for (int x : {0, 10, 20}) EXPECT_EQ(s.At(x, y) & 0xFFFFFF, 0x00FF00u) << x << "," << y;
    for (int x : {5, 11, 19, 21, 24}) EXPECT_EQ(s.At(x, y) & 0xFFFFFF, 0xFFu) << x << "," << y;
  }
  EXPECT_TRUE(s.UnchangedOutside(dest, 0xFFFFFFFF));  // the last column is cut to 5
}

TEST(CGdiRendererDrawImage, TilingBothWaysCopiesTilesUnscaled) {
  std::vector<uint32_t> px(4 * 4, 0xFF0000FF);
  px[0] = 0xFF00FF00;
  const Bitmap image(4, 4, px);
  Surface s(12, 12, 0xFFFFFFFF);
  const RECT dest = {0, 0, 10, 10};
  CGdiRenderer::DrawImage(s.dc(), image.bitmap, dest, dest, {0, 0, 4, 4}, {0, 0, 0, 0}, true, 255,
                          false, true, true);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // Green may appear only where both coordinates are multiples of 4. The tiles starting at 8
      // are cut to 2 pixels by the edge at 10. Alpha is compared too, as this path keeps it at
      // 255.
      EXPECT_EQ(s.At(x, y), x % 4 == 0 && y % 4 == 0 ? 0xFF00FF00u : 0xFF0000FFu) << x << "," << y;
    }
  }
  EXPECT_TRUE(s.UnchangedOutside(dest, 0xFFFFFFFF));
}

TEST(CGdiRendererDrawImage, UnscaledOpaqueCopyTouchesOnlyTheDirtyRectangle) {
  const Bitmap image(20, 20, std::vector<uint32_t>(400, 0xFFFF0000));
  Surface s(40, 40, 0xFFFFFFFF);
  const RECT paint = {5, 5, 10, 10};
  // Source and target are both 20 x 20, so the image is copied without scaling and the copy can be
  // cut to the dirty rectangle. The full value with alpha 255 arrives in the surface.
  CGdiRenderer::DrawImage(s.dc(), image.bitmap, {0, 0, 20, 20}, paint, {0, 0, 20, 20}, {0, 0, 0, 0},
                          false, 255, false, false, false);
  EXPECT_EQ(s.At(5, 5), 0xFFFF0000u);
  EXPECT_EQ(s.At(9, 9), 0xFFFF0000u);
  EXPECT_TRUE(s.UnchangedOutside(paint, 0xFFFFFFFF));

  // A stretched piece that touches the dirty rectangle is drawn whole.
  Surface t(40, 40, 0xFFFFFFFF);
  CGdiRenderer::DrawImage(t.dc(), image.bitmap, {0, 0, 40, 40}, paint, {0, 0, 20, 20}, {0, 0, 0, 0},
                          false, 255, false, false, false);
  EXPECT_EQ(t.At(39, 39) & 0xFFFFFF, 0xFF0000u);
  // One that does not is skipped.
  Surface u(40, 40, 0xFFFFFFFF);
  CGdiRenderer::DrawImage(u.dc(), image.bitmap, {0, 0, 40, 40}, {50, 50, 60, 60}, {0, 0, 20, 20},
                          {0, 0, 0, 0}, false, 255, false, false, false);
  EXPECT_EQ(u.At(20, 20), 0xFFFFFFFFu);
}

TEST(CGdiRendererDrawImage, FadeDrawsAnOpaqueImageHalfTransparent) {
  const Bitmap image(10, 10, std::vector<uint32_t>(100, 0xFFFF0000));
  Surface s(10, 10, 0xFFFFFFFF);
  const RECT dest = {0, 0, 10, 10};
  // The image is passed as having no alpha, yet a fade of 128 must still blend it: white keeps 255
  // x 127 / 255 = 127 in green and blue.
  CGdiRenderer::DrawImage(s.dc(), image.bitmap, dest, dest, dest, {0, 0, 0, 0}, false, 128, false,
                          false, false);
  const uint32_t p = s.At(5, 5);
  EXPECT_EQ(Channel(p, 16), 255);
  EXPECT_NEAR(Channel(p, 8), 127, 1);
  EXPECT_NEAR(Channel(p, 0), 127, 1);
}

TEST(CGdiRendererLoadImage, MaskColourBecomesTransparent) {
  TestFileReader files;
  // The DPI object is shared by the whole process, so a test that depends on scaling sets its own
  // value. 96 means a factor of 1.
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  // The PNG helper takes RGBA while the mask is ARGB: 0xFF00FFFF here and 0xFFFF00FF below are the
  // same opaque magenta.
  files.Add(u"m.png", Png(2, 1, {0xFF00FFFF, 0xFF0000FF}));
  GdiImageRecord* plain = CGdiRenderer::LoadImage(u"m.png", false, 0, 0, 0, 0, 0, true);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->alpha);
  // The caller owns a record returned by LoadImage and gives it back through FreeImage.
  CGdiRenderer::FreeImage(plain);

  GdiImageRecord* masked = CGdiRenderer::LoadImage(u"m.png", false, 0, 0, 0xFFFF00FF, 0, 0, true);
  ASSERT_NE(masked, nullptr);
  EXPECT_TRUE(masked->alpha);
  EXPECT_EQ(masked->width, 2);
  EXPECT_EQ(masked->height, 1);
  Surface s(2, 1, 0xFFFFFFFF);
  const RECT dest = {0, 0, 2, 1};
  CGdiRenderer::DrawImage(s.dc(), masked->bitmap, dest, dest, dest, {0, 0, 0, 0}, masked->alpha,
                          255, false, false, false);
  // The masked pixel became transparent, so the white surface shows through; its neighbour stays
  // opaque red.
  EXPECT_EQ(s.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(s.At(1, 0), 0xFFFF0000u);
  CGdiRenderer::FreeImage(masked);
}

TEST(CGdiRendererLoadImage, SizesForTheVariantAndTheWindowScale) {
  TestFileReader files;
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  // The last argument marks the file as a 2x variant. Without scaling it loads at 30 x 20; with
  // scaling it is halved to 15 x 10, a window scale of 2 doubles that again, and an explicit 8 x 6
  // is taken as it is.
  files.Add(u"x2.png", Png(30, 20, std::vector<uint32_t>(600, 0xFF0000FF)), 2.0f);
  files.Add(u"bad.png", {1, 2, 3});
  const struct {
    bool scale;
    int w, h;
    float window_scale;
    int expect_w, expect_h;
  } cases[] = {{false, 0, 0, 0, 30, 20},
               {true, 0, 0, 0, 15, 10},
               {true, 0, 0, 2.0f, 30, 20},
               {true, 8, 6, 0, 8, 6}};
  for (const auto& c : cases) {
    GdiImageRecord* r =
        CGdiRenderer::LoadImage(u"x2.png", c.scale, c.w, c.h, 0, 0, c.window_scale, true);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, c.expect_w);
    EXPECT_EQ(r->height, c.expect_h);
    // The bitmap itself is asked as well, so the record's size cannot differ from the pixels it
    // describes.
    BITMAP bm = {};
    GetObjectW(r->bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, c.expect_w);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    CGdiRenderer::FreeImage(r);
  }
  // A name that was not registered and a file that does not decode both give null rather than an
  // empty record.
  EXPECT_EQ(CGdiRenderer::LoadImage(u"none.png", false, 0, 0, 0, 0, 0, true), nullptr);
  EXPECT_EQ(CGdiRenderer::LoadImage(u"bad.png", false, 0, 0, 0, 0, 0, true), nullptr);
}

TEST(CGdiRendererLoadImage, ReadsPlainFilesWithoutAResourceLookup) {
  pavoke::testing::TempDir dir;
  const auto png = Png(3, 2, std::vector<uint32_t>(6, 0x00FF00FF));
  // The string is built from the iterator range because PNG data contains zero bytes, which would
  // end a C string early.
  pavoke::testing::WriteFile(dir.path() / "p.png", std::string(png.begin(), png.end()));
  const std::u16string path = dir.win() + u"\\p.png";
  GdiImageRecord* r = CGdiRenderer::LoadImage(path.c_str(), false, 0, 0, 0, 0, 0, true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->height, 2);
  CGdiRenderer::FreeImage(r);
}

TEST(CGdiRendererDrawImageString, DrawsEachImageOfTheDescriptionAndModifier) {
  TestFileReader files;
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  files.Add(u"red.png", Png(10, 10, std::vector<uint32_t>(100, 0xFF0000FF)));
  files.Add(u"blue.png", Png(10, 10, std::vector<uint32_t>(100, 0x0000FFFF)));
  // Positions in a description count from the item's top-left corner. With the item at x = 10,
  // dest='10,0,20,10' covers x 20 to 29, so the blue image is probed at 25.
  const RECT item = {10, 0, 50, 20};
  const struct {
    const char16_t* description;
    const char16_t* modifier;
    std::vector<std::pair<POINT, uint32_t>> probes;
  } cases[] = {
      // The whole text is the file; the image fills the item.
      {u"red.png", nullptr, {{{10, 0}, 0xFFFF0000}, {{49, 19}, 0xFFFF0000}, {{9, 0}, 0xFFFFFFFF}}},
      {u"file='red.png' dest='0,0,10,10' file='blue.png' dest='10,0,20,10'",
       nullptr,
       {{{15, 5}, 0xFFFF0000}, {{25, 5}, 0xFF0000FF}, {{35, 5}, 0xFFFFFFFF}}},
      {u"file='red.png'", u"dest='30,10,40,20'", {{{45, 15}, 0xFFFF0000}, {{15, 5}, 0xFFFFFFFF}}},
      // The source is limited to the image; dest to the item.
      {u"file='red.png' source='0,0,999,999' dest='0,0,100,100'",
       nullptr,
       {{{49, 19}, 0xFFFF0000}, {{50, 19}, 0xFFFFFFFF}}},
      {u"file='none.png'", nullptr, {{{20, 10}, 0xFFFFFFFF}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CUiString(c.description).ToUtf8());
    // A new host for each case starts with no images, so one case cannot draw what another loaded.
    FakePaintHost host;
    Surface s(60, 20, 0xFFFFFFFF);
    // The result is true in every case, including the one whose file does not exist: a failed load
    // draws nothing but is not reported here.
    EXPECT_TRUE(CGdiRenderer::DrawImageString(s.dc(), &host, item, item,
                                              ThemeImageValue(c.description), c.modifier));
    for (const auto& [pt, colour] : c.probes) {
      EXPECT_EQ(s.At(pt.x, pt.y) & 0xFFFFFF, colour & 0xFFFFFF) << pt.x << "," << pt.y;
    }
  }
  FakePaintHost host;
  Surface s(60, 20);
  // A null DC or a null host is refused with false.
  EXPECT_FALSE(CGdiRenderer::DrawImageString(nullptr, &host, item, item,
                                             ThemeImageValue(u"red.png"), nullptr));
  EXPECT_FALSE(CGdiRenderer::DrawImageString(s.dc(), nullptr, item, item,
                                             ThemeImageValue(u"red.png"), nullptr));
}

TEST(CGdiRendererDrawImageString, LoadsOnAMissWithTheDescriptionsArguments) {
  TestFileReader files;
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  // Every pixel is the mask colour, so if the mask argument reaches the loader nothing visible is
  // left to draw.
  files.Add(u"a.png", Png(4, 4, std::vector<uint32_t>(16, 0xFF00FFFF)));
  FakePaintHost host;
  Surface s(20, 20);
  const RECT item = {0, 0, 20, 20};
  CGdiRenderer::DrawImageString(s.dc(), &host, item, item,
                                ThemeImageValue(u"file='a.png' mask='#FFFF00FF' restype='PNG'"),
                                nullptr);
  // Drawn twice, first without the type; the second finds the first in the image map.
  EXPECT_EQ(host.added, (std::vector<std::string>{"a.png/"}));
  // The mask made the whole image transparent.
  EXPECT_EQ(s.At(10, 10), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace UiLib
