/*
 * Checks the drawing of colours, gradients, lines and outlines by reading back single pixels from
 * a memory surface. The host passed in decides the route for an opaque colour: a plain or null
 * host gets direct GDI output with alpha 0, a layered one gets the same colour with alpha 255.
 * Translucent colours are blended over what the surface holds, so its starting fill enters the
 * expected values. The last tests cover the blend written in software, the msimg32 entry points
 * and the colour shift.
 */
#include <gtest/gtest.h>

#include "ui/qvRender/gdi/detail/msimg32_win.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/gdi/tests/gdi_surface.h"
#include "ui/qvRender/gdi/tests/gdi_test_images.h"

namespace UiLib {
namespace {

using testing::Channel;
using testing::FakePaintHost;
using testing::Surface;

TEST(CGdiRendererDrawColor, OpaqueTranslucentAndInvisibleColours) {
  const RECT rc = {2, 2, 8, 8};
  FakePaintHost plain;
  FakePaintHost layered;
  layered.layered = true;
  {
    Surface s(10, 10, 0xFFFFFFFF);
    // The colour has red set but alpha 0, which counts as invisible with either host. The empty
    // rectangle in the check excludes nothing, so the whole surface must still be white.
    CGdiRenderer::DrawColor(s.dc(), rc, 0x00FF0000, &layered);
    CGdiRenderer::DrawColor(s.dc(), rc, 0x00FF0000, &plain);
    EXPECT_TRUE(s.UnchangedOutside({0, 0, 0, 0}, 0xFFFFFFFF));
  }
  {
    // An opaque fill through GDI leaves alpha at 0, as plain GDI output does.
    Surface s(10, 10, 0xFFFFFFFF);
    CGdiRenderer::DrawColor(s.dc(), rc, 0xFFFF0000, &plain);
    EXPECT_EQ(s.At(2, 2), 0x00FF0000u);
    EXPECT_EQ(s.At(7, 7), 0x00FF0000u);
    EXPECT_TRUE(s.UnchangedOutside(rc, 0xFFFFFFFF));
  }
  {
    // On a layered window the same colour is blended and keeps its alpha.
    Surface s(10, 10, 0xFFFFFFFF);
    CGdiRenderer::DrawColor(s.dc(), rc, 0xFFFF0000, &layered);
    EXPECT_EQ(s.At(5, 5), 0xFFFF0000u);
    EXPECT_TRUE(s.UnchangedOutside(rc, 0xFFFFFFFF));
  }
  {
    Surface s(10, 10, 0xFFFFFFFF);
    // 0x80 is 128, so white keeps 127 / 255 of its green and blue: 255 x 127 / 255 = 127. Red is
    // 255 on both sides and stays 255.
    CGdiRenderer::DrawColor(s.dc(), rc, 0x80FF0000, nullptr);
    const uint32_t p = s.At(5, 5);
    EXPECT_EQ(Channel(p, 24), 255);
    EXPECT_EQ(Channel(p, 16), 255);
    EXPECT_NEAR(Channel(p, 8), 127, 1);
    EXPECT_NEAR(Channel(p, 0), 127, 1);
  }
}

TEST(CGdiRendererDrawGradient, BlendsAtTheAverageAlpha) {
  {
    // Opaque: drawn directly, black at the top to white at the bottom.
    Surface s(4, 64, 0xFF0000FF);
    // Row 32 is halfway down 64 rows, so it should be near 255 / 2. The tolerances leave room for
    // the steps of the gradient.
    CGdiRenderer::DrawGradient(s.dc(), {0, 0, 4, 64}, 0xFF000000, 0xFFFFFFFF, 16);
    EXPECT_LE(Channel(s.At(1, 0), 16), 8);
    EXPECT_GE(Channel(s.At(1, 63), 16), 247);
    EXPECT_NEAR(Channel(s.At(1, 32), 0), 128, 8);
  }
  {
    // (255 + 0) / 2 = 127: the black top row lands on white at 127 / 255.
    Surface s(4, 64, 0xFFFFFFFF);
    CGdiRenderer::DrawGradient(s.dc(), {0, 0, 4, 64}, 0xFF000000, 0x00FFFFFF, 16);
    EXPECT_NEAR(Channel(s.At(1, 0), 16), 128, 3);
  }
  {
    Surface s(4, 64, 0xFFFFFFFF);
    // The average alpha is (0 + 1) / 2 = 0 in integers, so nothing is drawn although one end is
    // not fully transparent.
    CGdiRenderer::DrawGradient(s.dc(), {0, 0, 4, 64}, 0x00000000, 0x01000000, 16);
    EXPECT_TRUE(s.UnchangedOutside({0, 0, 0, 0}, 0xFFFFFFFF));
  }
}

TEST(CGdiRendererDrawGradient, BandsStandInForAMissingGradientFill) {
  Surface s(2, 80, 0xFF0000FF);
  detail::FillGradientBands(s.dc(), {0, 0, 2, 80}, 0xFF000000, 0xFFF0F0F0, 8);
  // Eight bands of 10 rows, bottom band the bottom colour, band i at (240 x (8 - i)) / 8.
  for (int i = 0; i < 8; ++i) {
    const int expected = 240 * (8 - i) / 8;
    // The two probes are the last and first row of band i. For i = 0 they are rows 79 and 70 with
    // 240; for i = 7 they are rows 9 and 0 with 30, so the top band does not reach the pure top
    // colour.
    EXPECT_EQ(Channel(s.At(0, 79 - i * 10), 8), expected) << i;
    EXPECT_EQ(Channel(s.At(1, 70 - i * 10), 8), expected) << i;
  }
  Surface t(1, 32, 0);
  // 32 rows in 16 bands give 2 rows each. Row 29 lies in the second band from the bottom, 255 x 15
  // / 16 = 239, and row 0 in the last, 15.
  detail::FillGradientBands(t.dc(), {0, 0, 1, 32}, 0xFF000000, 0xFFFF0000, 16);
  EXPECT_EQ(Channel(t.At(0, 31), 16), 255);
  EXPECT_EQ(Channel(t.At(0, 29), 16), 255 * 15 / 16);
  EXPECT_EQ(Channel(t.At(0, 0), 16), 255 * 1 / 16);
}

TEST(CGdiRendererDrawLine, TranslucentLinesGoThroughAnOpacitySurface) {
  const uint32_t white = 0xFFFFFFFF;
  {
    Surface s(10, 20, white);
    // The rectangle holds the two end points, not an area: left equals right for a vertical line.
    // At width 1 it covers column 5 only, and rows 0 and 19 show that both ends are reached.
    CGdiRenderer::DrawLine(s.dc(), {5, 0, 5, 20}, 1, 0x80FF0000, nullptr);
    for (int y : {0, 10, 19}) {
      const uint32_t p = s.At(5, y);
      EXPECT_EQ(Channel(p, 16), 255) << y;
      EXPECT_NEAR(Channel(p, 8), 127, 1) << y;
      EXPECT_EQ(Channel(p, 24), 255) << y;
    }
    EXPECT_TRUE(s.UnchangedOutside({5, 0, 6, 20}, white));
  }
  {
    // Second point above the first: an empty surface, nothing drawn.
    Surface s(10, 20, white);
    CGdiRenderer::DrawLine(s.dc(), {5, 20, 5, 0}, 1, 0x80FF0000, nullptr);
    EXPECT_TRUE(s.UnchangedOutside({0, 0, 0, 0}, white));
  }
  {
    // Opaque on a plain window: straight GDI, alpha 0.
    Surface s(20, 10, white);
    CGdiRenderer::DrawLine(s.dc(), {0, 5, 20, 5}, 1, 0xFF0000FF, nullptr);
    EXPECT_EQ(s.At(10, 5), 0x000000FFu);
    EXPECT_TRUE(s.UnchangedOutside({0, 5, 20, 6}, white));
  }
  {
    // Opaque on a layered window: through the surface, so alpha stays 255.
    FakePaintHost layered;
    layered.layered = true;
    Surface s(20, 10, white);
    CGdiRenderer::DrawLine(s.dc(), {0, 5, 20, 5}, 1, 0xFF0000FF, &layered);
    EXPECT_EQ(s.At(10, 5), 0xFF0000FFu);
    EXPECT_TRUE(s.UnchangedOutside({0, 5, 20, 6}, white));
  }
}

TEST(CGdiRendererDrawRect, OutlineInsideTheRectangle) {
  const uint32_t white = 0xFFFFFFFF;
  const RECT rc = {2, 2, 12, 12};
  {
    Surface s(14, 14, white);
    CGdiRenderer::DrawRect(s.dc(), rc, 2, 0x800000FF, nullptr);
    // The right and bottom edges are exclusive, so a 2-pixel outline covers columns and rows 2 to
    // 3 and 10 to 11. (3, 7) and (7, 10) are on the inner pixel of the left and bottom sides.
    for (const POINT p : {POINT{2, 2}, POINT{3, 7}, POINT{11, 11}, POINT{7, 10}}) {
      EXPECT_NEAR(Channel(s.At(p.x, p.y), 16), 127, 1) << p.x << "," << p.y;
      EXPECT_EQ(Channel(s.At(p.x, p.y), 0), 255) << p.x << "," << p.y;
    }
    EXPECT_EQ(s.At(7, 7), white);  // null brush
    EXPECT_TRUE(s.UnchangedOutside(rc, white));
  }
  {
    Surface s(14, 14, white);
    CGdiRenderer::DrawRect(s.dc(), rc, 1, 0xFF00FF00, nullptr);
    EXPECT_EQ(s.At(2, 5), 0x0000FF00u);
    EXPECT_EQ(s.At(11, 5), 0x0000FF00u);
    EXPECT_EQ(s.At(6, 6), white);
  }
}

// An opaque colour on a layered target is copied, not blended: the pixels are those plain GDI
// draws, with alpha 255, inside the DC's clip and through its viewport origin.
TEST(CGdiRendererOpaqueOnLayered, SamePixelsAsPlainGdiWithAlphaKept) {
  FakePaintHost plain;
  FakePaintHost layered;
  layered.layered = true;
  const uint32_t white = 0xFFFFFFFF, colour = 0xFF3366CC;
  // The origin has to be set before the clip, because IntersectClipRect takes logical coordinates.
  // With the origin at (3, 2) the clip {4, 1, 15, 12} becomes {7, 3, 18, 14} on the surface.
  auto prepare = [](HDC dc, bool clipped) {
    SetViewportOrgEx(dc, clipped ? 3 : 0, clipped ? 2 : 0, nullptr);
    SelectClipRgn(dc, nullptr);
    if (clipped) IntersectClipRect(dc, 4, 1, 15, 12);
  };
  struct Case {
    RECT rc;
    int width;  // 0: a fill
  };
  // Besides ordinary sizes, the cases include a fill that runs past both sides of the 18-pixel
  // surface, a rectangle of zero width and one so small that its outline leaves no interior.
  const Case cases[] = {{{2, 2, 16, 12}, 0}, {{-1, 3, 20, 9}, 0}, {{2, 2, 16, 12}, 1},
                        {{0, 0, 18, 14}, 1}, {{3, 3, 6, 6}, 1},   {{1, 1, 9, 5}, 2},
                        {{0, 0, 18, 14}, 3}, {{5, 5, 5, 9}, 1},   {{2, 2, 4, 4}, 1}};
  for (const Case& c : cases) {
    for (bool clipped : {false, true}) {
      Surface expect(18, 14, white), got(18, 14, white);
      prepare(expect.dc(), clipped);
      prepare(got.dc(), clipped);
      if (c.width == 0) {
        CGdiRenderer::DrawColor(expect.dc(), c.rc, colour, &plain);
        CGdiRenderer::DrawColor(got.dc(), c.rc, colour, &layered);
      } else {
        CGdiRenderer::DrawRect(expect.dc(), c.rc, c.width, colour, &plain);
        CGdiRenderer::DrawRect(got.dc(), c.rc, c.width, colour, &layered);
      }
      for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 18; ++x) {
          const uint32_t e = expect.At(x, y);
          // A pixel the plain drawing left alone is still 0xFFFFFFFF and must be so on the layered
          // side too. A drawn one reads 0x003366CC, and setting its alpha gives the expected
          // 0xFF3366CC.
          ASSERT_EQ(got.At(x, y), e == white ? white : e | 0xFF000000u)
              << "case " << c.rc.left << "," << c.rc.top << "," << c.rc.right << "," << c.rc.bottom
              << " width " << c.width << " clipped " << clipped << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(CGdiRendererDrawRoundRect, OutlineWithRoundCorners) {
  Surface s(30, 30, 0xFFFFFFFF);
  CGdiRenderer::DrawRoundRect(s.dc(), {0, 0, 30, 30}, 1, 12, 12, 0x10FF0000);
  EXPECT_EQ(s.At(15, 0) & 0xFFFFFF, 0xFF0000u);  // alpha not used
  EXPECT_EQ(s.At(0, 15) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(s.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(s.At(15, 15), 0xFFFFFFFFu);
}

TEST(OwnAlphaBlend, BlendsStraightColourByConstantAndSourceAlpha) {
  // The source colours are not premultiplied, unlike what the system's AlphaBlend expects: blue at
  // alpha 128 is stored with its full 255.
  Surface src(2, 2, 0);
  src.Set(0, 0, 0xFFFF0000);  // opaque red
  src.Set(1, 0, 0x800000FF);  // blue at alpha 128
  src.Set(0, 1, 0x0000FF00);  // alpha 0
  src.Set(1, 1, 0xFF00FF00);
  Surface dst(4, 4, 0xFF808080);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(detail::OwnAlphaBlend(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 2, 2, blend));
  EXPECT_EQ(dst.At(0, 0), 0x00FF0000u);
  // a = 128 / 255: blue = 255 a + 128 (1 - a), red and green 128 (1 - a), truncated.
  EXPECT_EQ(dst.At(1, 0), 0x003F3FBFu);
  // A source alpha of 0 keeps the destination colour, but the pixel is still written and its alpha
  // drops from 255 to 0.
  EXPECT_EQ(dst.At(0, 1), 0x00808080u);
  blend.SourceConstantAlpha = 64;
  // Over black the destination adds nothing, so the results show the source share alone: 255 x 64
  // / 255 = 64, or 0x40.
  dst.Fill(0xFF000000);
  // Stretched: the 2 x 2 source over 4 x 4.
  ASSERT_TRUE(detail::OwnAlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, blend));
  EXPECT_EQ(dst.At(3, 3), 0x00004000u);  // 255 x 64 / 255
  EXPECT_EQ(dst.At(0, 0), 0x00400000u);
}

TEST(Msimg32, EntryPointsAreFoundOnce) {
  ASSERT_NE(detail::ImageAlphaBlend(), nullptr);
  // A pointer other than OwnAlphaBlend means that the system's function was found and the software
  // version is not in use.
  EXPECT_NE(detail::ImageAlphaBlend(), &detail::OwnAlphaBlend);
  EXPECT_EQ(detail::ImageAlphaBlend(), detail::GradientAlphaBlend());
  EXPECT_NE(detail::GradientFillEntry(), nullptr);
  // The library stays loaded for the process.
  EXPECT_NE(GetModuleHandleW(u"msimg32.dll"), nullptr);
}

TEST(CGdiRendererAdjustColor, NeutralAndShifted) {
  // 180, 100 and 100 are the neutral settings and return the colour bit for bit. Raising the first
  // by 120 moves it a third of the way round the colour circle, here from blue to green, with
  // alpha kept.
  EXPECT_EQ(CGdiRenderer::AdjustColor(0x12345678, 180, 100, 100), 0x12345678u);
  EXPECT_EQ(CGdiRenderer::AdjustColor(0xFF0000FF, 300, 100, 100), 0xFF00FF00u);
}

}  // namespace
}  // namespace UiLib
