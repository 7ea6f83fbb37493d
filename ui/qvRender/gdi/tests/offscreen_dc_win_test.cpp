#include <gtest/gtest.h>

#include "ui/qvRender/gdi/offscreen_dc.h"

#include "ui/qvRender/gdi/cpu_features.h"
#include "ui/qvRender/gdi/tests/gdi_surface.h"

namespace UiLib {
namespace {

using testing::Channel;
using testing::Surface;

TEST(CreateTopDownDIB32, RowsRunTopDown) {
  void* pixels = nullptr;
  HBITMAP bitmap = CreateTopDownDIB32(3, 2, &pixels);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(pixels, nullptr);
  DIBSECTION ds = {};
  ASSERT_EQ(GetObjectW(bitmap, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBmih.biBitCount, 32);
  EXPECT_EQ(ds.dsBmih.biCompression, DWORD(BI_RGB));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SetPixel(dc, 1, 0, RGB(0, 255, 0));
  GdiFlush();
  EXPECT_EQ(static_cast<uint32_t*>(pixels)[1] & 0xFFFFFF, 0x00FF00u);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  EXPECT_EQ(CreateTopDownDIB32(0, 5, &pixels), nullptr);
  EXPECT_EQ(pixels, nullptr);
  EXPECT_EQ(CreateTopDownDIB32(5, -5, &pixels), nullptr);
}

TEST(COffscreenDC, ResizesOnlyToANewSize) {
  HDC screen = GetDC(nullptr);
  COffscreenDC offscreen(screen, 8, 4);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(offscreen.GetBitmap(), nullptr);
  EXPECT_EQ(GetCurrentObject(offscreen.GetDC(), OBJ_BITMAP), offscreen.GetBitmap());
  const HBITMAP first = offscreen.GetBitmap();
  EXPECT_FALSE(offscreen.Resize(8, 4));
  EXPECT_EQ(offscreen.GetBitmap(), first);
  EXPECT_TRUE(offscreen.Resize(20, 10));
  EXPECT_EQ(offscreen.GetWidth(), 20);
  EXPECT_EQ(offscreen.GetHeight(), 10);
  BITMAP bm = {};
  GetObjectW(offscreen.GetBitmap(), sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 20);
  EXPECT_EQ(bm.bmHeight, 10);
  EXPECT_EQ(GetCurrentObject(offscreen.GetDC(), OBJ_BITMAP), offscreen.GetBitmap());
  // Rows run top-down: GDI's top row is the first in memory.
  SetPixel(offscreen.GetDC(), 3, 0, RGB(255, 0, 0));
  GdiFlush();
  EXPECT_EQ(static_cast<uint32_t*>(offscreen.GetPixels())[3] & 0xFFFFFF, 0xFF0000u);
  EXPECT_FALSE(offscreen.Resize(0, 0));  // the new bitmap cannot be made
  EXPECT_EQ(offscreen.GetBitmap(), nullptr);
}

TEST(OpacityDC, BlendsOnlyWhatGdiDrewAtTheGivenStrength) {
  const uint32_t blue = 0xFF0000FF;
  Surface target(30, 30, blue);
  const RECT rc = {10, 10, 20, 20};
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(target.dc(), red);
  {
    OpacityDC surface(target.dc(), rc, 128, true);
    ASSERT_NE(surface.GetDC(), nullptr);
    // The target's pen was handed to the surface; the target holds the stock pen meanwhile.
    EXPECT_EQ(GetCurrentObject(surface.GetDC(), OBJ_PEN), red);
    EXPECT_EQ(GetCurrentObject(target.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
    // Target coordinates.
    MoveToEx(surface.GetDC(), 10, 15, nullptr);
    LineTo(surface.GetDC(), 20, 15);
  }
  EXPECT_EQ(GetCurrentObject(target.dc(), OBJ_PEN), red);
  SelectObject(target.dc(), old);
  DeleteObject(red);
  for (int x = 10; x < 20; ++x) {
    const uint32_t p = target.At(x, 15);
    EXPECT_NEAR(Channel(p, 16), 128, 2) << x;
    EXPECT_NEAR(Channel(p, 0), 127, 2) << x;
  }
  EXPECT_TRUE(target.UnchangedOutside({10, 15, 20, 16}, blue));
}

TEST(OpacityDC, CopiedBackgroundAloneChangesNothing) {
  Surface target(20, 20, 0xFF336699);
  target.Set(5, 5, 0xFF000000);
  const RECT rc = {0, 0, 20, 20};
  { OpacityDC surface(target.dc(), rc, 200, true); }
  EXPECT_EQ(target.At(5, 5), 0xFF000000u);
  EXPECT_TRUE(target.UnchangedOutside({5, 5, 6, 6}, 0xFF336699));
}

// Each surface of a thread draws into the same kept bitmap: what one drew (filled or outside
// its rectangle) must not reach the target through the next, smaller or nested one.
TEST(OpacityDC, SurfacesInTurnAndNestedBlendOnlyTheirOwnDrawing) {
  const uint32_t blue = 0xFF0000FF;
  Surface target(40, 40, blue);
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
  HGDIOBJ old_font = SelectObject(target.dc(), font);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old_brush = SelectObject(target.dc(), red);
  HGDIOBJ old_pen = SelectObject(target.dc(), GetStockObject(NULL_PEN));
  const RECT big = {0, 0, 30, 30};
  {
    OpacityDC surface(target.dc(), big, 255, false);
    ASSERT_NE(surface.GetDC(), nullptr);
    // Lines and outlines need no font: the target keeps its own.
    EXPECT_EQ(GetCurrentObject(target.dc(), OBJ_FONT), font);
    // Drawn past the rectangle: clipped to it, as a bitmap of its own size would.
    Rectangle(surface.GetDC(), 0, 0, 40, 40);
  }
  EXPECT_EQ(target.At(29, 29) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(target.At(30, 30), blue);
  target.Fill(blue);
  SelectObject(target.dc(), GetStockObject(BLACK_BRUSH));
  const RECT small = {5, 5, 15, 15};
  const RECT inner = {20, 20, 25, 25};
  {
    OpacityDC surface(target.dc(), small, 255, false);
    ASSERT_NE(surface.GetDC(), nullptr);
    {
      OpacityDC nested(target.dc(), inner, 255, false);
      ASSERT_NE(nested.GetDC(), nullptr);
      EXPECT_NE(nested.GetDC(), surface.GetDC());
    }
  }
  // Neither drew: the red filled before stays out of the target.
  EXPECT_TRUE(target.UnchangedOutside({0, 0, 0, 0}, blue));
  SelectObject(target.dc(), old_pen);
  SelectObject(target.dc(), old_brush);
  SelectObject(target.dc(), old_font);
  DeleteObject(red);
  DeleteObject(font);
}

TEST(OpacityDC, AnEmptyRectangleGivesNoSurface) {
  Surface target(20, 20, 0xFF336699);
  for (const RECT& rc : {RECT{5, 20, 6, 0}, RECT{5, 5, 5, 9}}) {
    OpacityDC surface(target.dc(), rc, 128, true);
    EXPECT_EQ(surface.GetDC(), nullptr);
  }
}

TEST(CpuFeatures, TheWordHoldsSse2AsTheProcessorReportsIt) {
  const uint32_t before = CpuFeatures();
  DetectCpuFeatures();
  EXPECT_EQ(CpuFeatures(), before);
  EXPECT_EQ(CpuHasSse2(), __builtin_cpu_supports("sse2") != 0);
  EXPECT_EQ(CpuFeatures() & ~kCpuFeatureSse2, 0u);
}

}  // namespace
}  // namespace UiLib
