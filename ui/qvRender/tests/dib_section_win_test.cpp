/*
 * Draws through a Canvas into the memory of a GDI bitmap and reads it back with GetPixel, checking
 * that both agree on row order, row stride and channel order.
 */
#include <gtest/gtest.h>

#include "ui/qvRender/canvas.h"
#include "ui/qvRender/dib_section.h"

namespace qvr {
namespace {

TEST(DibSection, TopDownRowsAreTheCanvasRows) {
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = CreateTopDownDIBSection(dc, 4, 3, 32, &bits);
  ASSERT_TRUE(bmp);
  ASSERT_TRUE(bits);
  DIBSECTION ds = {};
  // For a DIB section GetObjectW fills the whole DIBSECTION, so the returned size also confirms
  // the kind of bitmap.
  ASSERT_EQ(GetObjectW(bmp, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBmih.biBitCount, 32);
  auto canvas = Canvas::MakeRasterDirect({4, 3, kBGRA_8888_ColorType, kPremul_AlphaType}, bits,
                                         ds.dsBm.bmWidthBytes);
  canvas->drawRect(Rect{0, 0, 4, 1}, Paint(0xFFFF0000));
  // The first row in memory is the top row GDI shows.
  HGDIOBJ old = SelectObject(dc, bmp);
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
  // GDI cannot delete a bitmap while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace
}  // namespace qvr
