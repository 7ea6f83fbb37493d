/*
 * Checks two ways of getting pixels: a canvas made for a device context, and a control's snapshot
 * rendered through a manager. The first test draws into small memory bitmaps and reads their
 * pixels directly, so the effect of transform and clip shows by position. The second runs in a
 * fixture that brings up GDI+, a window and a fake manager, then compares the GDI+ image with the
 * GDI bitmap of the same control.
 */
#include <gtest/gtest.h>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/qvRender/dib_section.h"
// After the Windows headers, which GDI+ builds on.
#include <gdiplus.h>

namespace UiLib {
namespace {

namespace gp = Gdiplus::DllExports;

struct DibDC {
  explicit DibDC(WORD bits) : dc(CreateCompatibleDC(nullptr)) {
    bitmap = CreateTopDownDIBSection(dc, 10, 10, bits, &pixels);
    old = SelectObject(dc, bitmap);
  }
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  ~DibDC() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Row 0 is the top one and a row holds 10 pixels, so 4, 2 is element 24. The index fits 32-bit
  // bitmaps only.
  uint32_t At(int x, int y) const { return static_cast<uint32_t*>(pixels)[y * 10 + x]; }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  void* pixels = nullptr;
};

TEST(CControlUISnapshot, CanvasForADeviceContextNeedsA32BitBitmapAndKeepsItsClipAndTransform) {
  EXPECT_EQ(CControlUI::CreateCanvasForDC(nullptr), nullptr);
  HDC plain = CreateCompatibleDC(nullptr);  // only the stock monochrome bitmap
  EXPECT_EQ(CControlUI::CreateCanvasForDC(plain), nullptr);
  DeleteDC(plain);
  DibDC rgb(24);
  EXPECT_EQ(CControlUI::CreateCanvasForDC(rgb.dc), nullptr);

  DibDC argb(32);
  // Set before the transform, so these are device pixels; under the shift the same numbers would
  // mean 5, 3 - 11, 9.
  IntersectClipRect(argb.dc, 2, 2, 8, 8);
  // SetWorldTransform fails unless the context is in advanced graphics mode.
  SetGraphicsMode(argb.dc, GM_ADVANCED);
  const XFORM shift{1, 0, 0, 1, 3, 1};
  SetWorldTransform(argb.dc, &shift);
  auto canvas = CControlUI::CreateCanvasForDC(argb.dc);
  ASSERT_NE(canvas, nullptr);
  canvas->drawRect(RECT{0, 0, 2, 2}, qvr::Paint(0xFFFF0000));
  // The rectangle lands at 3, 1 - 5, 3; the clip, read back in logical units, stays at 2, 2.
  EXPECT_EQ(argb.At(3, 1), 0u);
  EXPECT_EQ(argb.At(4, 2), 0xFFFF0000u);
  EXPECT_EQ(argb.At(5, 2), 0u);
  // Clearing fills the clip, not the bitmap: 5, 3 lies inside 2, 2 - 8, 8, while 1, 1 and 9, 9
  // keep their zeros.
  canvas->clear(0xFF0000FF);
  EXPECT_EQ(argb.At(5, 3), 0xFF0000FFu);
  EXPECT_EQ(argb.At(1, 1), 0u);
  EXPECT_EQ(argb.At(9, 9), 0u);
}

class CControlUIRender : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    Gdiplus::GdiplusStartupInput input{};
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    window_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    manager_.window = window_;
  }
  void TearDown() override {
    DestroyWindow(window_);
    Gdiplus::GdiplusShutdown(token_);
  }
  ULONG_PTR token_ = 0;
  HWND window_ = nullptr;
  testing::FakePaintManager manager_;
};

TEST_F(CControlUIRender, SnapshotsKeepOrDropTheColourAlpha) {
  struct Placed : CControlUI {
    void Place(const RECT& r) { item_ = r; }
    bool SupportsCanvasDraw() const override { return true; }
  };
  {
    Placed control;
    control.Place({10, 5, 20, 15});
    control.SetAttribute(u"bkcolor", u"#80FF0000");
    control.RenderToBitmap(true);  // no manager: nothing
    EXPECT_EQ(control.GetSnapshotDC(), nullptr);
    control.SetManager(&manager_, nullptr, false);
    control.RenderToBitmap(true);
    ASSERT_NE(control.GetSnapshotBitmap(), nullptr);
    auto* image = static_cast<Gdiplus::GpBitmap*>(control.GetSnapshotImage());
    ASSERT_NE(image, nullptr);
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(reinterpret_cast<Gdiplus::GpImage*>(image), &w);
    gp::GdipGetImageHeight(reinterpret_cast<Gdiplus::GpImage*>(image), &h);
    // The control is 10 by 10; the image is one pixel larger each way, and the colour is read at
    // 1, 1.
    EXPECT_EQ(w, 11u);
    EXPECT_EQ(h, 11u);
    Gdiplus::ARGB px = 0;
    gp::GdipBitmapGetPixel(image, 1, 1, &px);
    EXPECT_EQ(px, 0x80FF0000u);  // straight alpha again
    gp::GdipBitmapGetPixel(image, 0, 0, &px);
    EXPECT_EQ(px >> 24, 0u);

    BITMAP bm{};
    ASSERT_EQ(GetObjectW(control.GetSnapshotBitmap(), sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 10);
    // Red 0xFF times alpha 0x80 over 0xFF gives 0x80.
    EXPECT_EQ(static_cast<uint32_t*>(bm.bmBits)[0], 0x80800000u);  // premultiplied copy

    control.RenderToBitmap(false);
    ASSERT_EQ(GetObjectW(control.GetSnapshotBitmap(), sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(static_cast<uint32_t*>(bm.bmBits)[0] >> 24, 0xFFu);  // made opaque
  }  // the destructor releases the snapshot objects
}

}  // namespace
}  // namespace UiLib
