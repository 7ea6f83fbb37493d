#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pixel_probe.h"
#include "testing/screen_capture_win.h"
#include "ui/UiLib/Core/testing/paint_manager_test_support.h"

namespace UiLib {
namespace {

using pavoke::testing::PixelNear;
using pavoke::testing::PixelView;
using testing::HostWnd;

constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;

// A red row with a 50-pixel blue control and a 50-pixel green one; the rest shows the row.
CControlUI* TwoControlTree(uint32_t row_color = kRed) {
  auto* root = new CHorizontalLayoutUI();
  root->SetBkColor(ThemeColorValue(row_color));
  auto* blue = new CControlUI();
  blue->SetFixedWidth(50);
  blue->SetBkColor(ThemeColorValue(kBlue));
  auto* green = new CControlUI();
  green->SetFixedWidth(50);
  green->SetBkColor(ThemeColorValue(kGreen));
  root->Add(blue);
  root->Add(green);
  return root;
}

PixelView Pixels(const CPaintManagerUI& pm) {
  return {pm.GetOffscreenPixels(), kWidth, kHeight, static_cast<size_t>(kWidth) * 4};
}

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override { CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr)); }
  HostWnd wnd;
};

TEST_F(PaintTest, AfterWmPaintTheOffscreenDibHoldsTheTree) {
  ASSERT_NE(wnd.Create(nullptr, u"paint", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight),
            nullptr);
  wnd.pm.AttachDialog(TwoControlTree());
  testing::PaintNow(wnd);
  ASSERT_NE(wnd.pm.GetOffscreenPixels(), nullptr);
  const PixelView view = Pixels(wnd.pm);
  EXPECT_TRUE(PixelNear(view, 10, 10, kBlue));
  EXPECT_TRUE(PixelNear(view, 49, 99, kBlue));
  EXPECT_TRUE(PixelNear(view, 50, 0, kGreen));
  EXPECT_TRUE(PixelNear(view, 99, 50, kGreen));
  EXPECT_TRUE(PixelNear(view, 100, 50, kRed));
  EXPECT_TRUE(PixelNear(view, 199, 99, kRed));
  // The blit reached the window.
  HDC dc = GetDC(wnd);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 150, 50), RGB(255, 0, 0));
  ReleaseDC(wnd, dc);
}

TEST_F(PaintTest, ARelayoutRebuildsTheBuffersAtTheNewSize) {
  ASSERT_NE(wnd.Create(nullptr, u"paint", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight),
            nullptr);
  CControlUI* root = TwoControlTree();
  wnd.pm.AttachDialog(root);
  testing::PaintNow(wnd);
  SetWindowPos(wnd, nullptr, 0, 0, 300, 120, SWP_NOZORDER | SWP_NOACTIVATE);
  testing::PaintNow(wnd);
  EXPECT_EQ(root->GetPos().right, 300);
  EXPECT_EQ(root->GetPos().bottom, 120);
  const PixelView view{wnd.pm.GetOffscreenPixels(), 300, 120, 300 * 4};
  EXPECT_TRUE(PixelNear(view, 299, 119, kRed));
  EXPECT_TRUE(PixelNear(view, 60, 110, kGreen));
}

// A hidden root is laid out no more, so no relayout remakes the buffers when the window
// grows: the canvas once took the new size over the old, smaller DIB and drew past its end.
TEST_F(PaintTest, AWindowThatGrowsUnderAHiddenRootGetsBuffersOfItsNewSize) {
  for (const bool layered : {false, true}) {
    HostWnd host;
    ASSERT_NE(host.Create(nullptr, u"grow", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight),
              nullptr);
    host.pm.SetLayered(layered);
    CControlUI* root = TwoControlTree();
    host.pm.AttachDialog(root);
    testing::PaintNow(host);
    root->SetVisible(false);
    testing::PaintNow(host);
    constexpr int kGrownWidth = 1000, kGrownHeight = 800;
    SetWindowPos(host, nullptr, 0, 0, kGrownWidth, kGrownHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    testing::PaintNow(host);
    ASSERT_NE(host.pm.GetOffscreenPixels(), nullptr) << layered;
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_NE(VirtualQuery(host.pm.GetOffscreenPixels(), &info, sizeof info), 0u);
    const auto* start = static_cast<const char*>(host.pm.GetOffscreenPixels());
    const auto* end = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    EXPECT_GE(end - start, ptrdiff_t{kGrownWidth} * kGrownHeight * 4) << layered;
    // Shown again, the tree lays out and paints at the new size.
    root->SetVisible(true);
    testing::PaintNow(host);
    const PixelView view{host.pm.GetOffscreenPixels(), kGrownWidth, kGrownHeight,
                         static_cast<size_t>(kGrownWidth) * 4};
    EXPECT_TRUE(PixelNear(view, kGrownWidth - 1, kGrownHeight - 1, kRed)) << layered;
  }
}

TEST_F(PaintTest, OnlyRenderOffscreenLeavesTheScreenAlone) {
  ASSERT_NE(wnd.Create(nullptr, u"paint", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight),
            nullptr);
  wnd.pm.AttachDialog(TwoControlTree());
  wnd.pm.SetRenderOffscreenOnly(true);
  HDC dc = GetDC(wnd);
  RECT all{0, 0, kWidth, kHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  testing::PaintNow(wnd);
  EXPECT_TRUE(PixelNear(Pixels(wnd.pm), 10, 10, kBlue));
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 255));
  ReleaseDC(wnd, dc);
}

TEST_F(PaintTest, TheLayeredPathDrawsPremultipliedPixelsIntoALayeredWindow) {
  ASSERT_NE(wnd.Create(nullptr, u"layered", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight),
            nullptr);
  wnd.pm.SetLayered(true);
  // A half-transparent row: what is left uncovered shows through.
  wnd.pm.AttachDialog(TwoControlTree(0x80FF0000));
  testing::PaintNow(wnd);
  EXPECT_NE(GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_EQ(wnd.pm.GetLayeredSize().cx, kWidth);
  ASSERT_NE(wnd.pm.GetOffscreenPixels(), nullptr);
  const PixelView view = Pixels(wnd.pm);
  EXPECT_TRUE(PixelNear(view, 150, 50, 0x80800000, 1));
  EXPECT_TRUE(PixelNear(view, 10, 10, kBlue));
  // The next paint clears its rectangle first, so alpha does not pile up.
  testing::PaintNow(wnd);
  EXPECT_TRUE(PixelNear(view, 150, 50, 0x80800000, 1));
}

// The window as the X server shows it, read back through the screen DC and kept as a PNG.
TEST_F(PaintTest, AScreenshotOfTheWindowShowsTheTree) {
  // Topmost and away from the other tests' windows (at the origin) and from the pointer
  // (at the centre of the screen), which run beside it on the same display.
  constexpr int kLeft = 900, kTop = 700;
  ASSERT_NE(wnd.Create(nullptr, u"shot", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, kLeft, kTop, kWidth,
                       kHeight),
            nullptr);
  wnd.pm.AttachDialog(TwoControlTree());
  testing::PaintNow(wnd);
  GdiFlush();
  ASSERT_TRUE(pavoke::testing::WaitForScreenColour("the tree's last control on the screen",
                                                   kLeft + 150, kTop + 50, kRed, 0));
  const pavoke::testing::ScreenCapture shot(kLeft, kTop, kWidth, kHeight);
  const PixelView& view = shot.view();
  shot.SaveArtefact("paint_manager.png");
  EXPECT_TRUE(PixelNear(view, 10, 10, kBlue));
  EXPECT_TRUE(PixelNear(view, 75, 50, kGreen));
  EXPECT_TRUE(PixelNear(view, 150, 50, kRed));
}

// Theme colours resolve for the window being painted: the dark window's pass reads the dark
// chain, the light window's the default one, and nothing stays dark after the pass.
TEST_F(PaintTest, ADarkWindowPaintsThemeColoursFromTheDarkTheme) {
  SetThemeFileReader([](const CUiString& path, std::string* bytes) {
    const std::u16string_view name = path.GetData();
    if (name == u"Theme\\default\\theme_default.xml") {
      *bytes = R"(<T><Color id="bk" color="#FFFF0000"/></T>)";
    } else if (name == u"Theme\\dark\\theme_dark.xml") {
      *bytes = R"(<T><Color id="bk" color="#FF0000FF"/></T>)";
    } else {
      return false;
    }
    return true;
  });
  Theme app;
  ASSERT_TRUE(app.Load(CUiString(u"Theme\\default\\theme_default.xml")));
  UseDefaultThemeAsGlobal(&app);
  for (const bool dark : {true, false}) {
    HostWnd host;
    ASSERT_NE(host.Create(nullptr, u"dark", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight),
              nullptr);
    host.pm.SetDarkTheme(dark);
    auto* root = new CControlUI();
    ThemeColorValue bk;
    bk.Parse(u"@color:bk");
    root->SetBkColor(bk);
    host.pm.AttachDialog(root);
    testing::PaintNow(host);
    EXPECT_TRUE(PixelNear(Pixels(host.pm), 10, 10, dark ? kBlue : kRed)) << "dark " << dark;
    EXPECT_FALSE(IsPaintingDarkTheme());
  }
  ReleaseProcessThemes();
  SetThemeFileReader(nullptr);
}

TEST_F(PaintTest, AnEmptyClientAreaLaysNothingOut) {
  ASSERT_NE(wnd.Create(nullptr, u"empty", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0), nullptr);
  CControlUI* root = TwoControlTree();
  wnd.pm.AttachDialog(root);
  LRESULT lres = 0;
  EXPECT_TRUE(wnd.pm.MessageHandler(WM_PAINT, 0, 0, lres));
  EXPECT_TRUE(IsRectEmpty(&root->GetPos()));
}

TEST_F(PaintTest, ControlsNotYetPlacedInvalidateNothing) {
  ASSERT_NE(wnd.Create(nullptr, u"unplaced", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight),
            nullptr);
  CControlUI* root = TwoControlTree();
  wnd.pm.AttachDialog(root);
  testing::PaintNow(wnd);
  auto* unplaced = new CControlUI();
  static_cast<CContainerUI*>(root)->Add(unplaced);
  ValidateRect(wnd, nullptr);
  wnd.pm.SetLayerDirty(false);
  unplaced->SetBkColor(ThemeColorValue(kBlue));
  unplaced->Invalidate();
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(wnd, &update, FALSE));
  EXPECT_FALSE(wnd.pm.IsLayerDirty());
}

TEST_F(PaintTest, ALayoutPassInvalidatesTheUnionOfWhatItPlacedOnce) {
  ASSERT_NE(wnd.Create(nullptr, u"union", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight),
            nullptr);
  // Two 20-pixel columns at the two ends of the row.
  auto* root = new CHorizontalLayoutUI();
  auto* left = new CHorizontalLayoutUI();
  left->SetFixedWidth(20);
  auto* right = new CHorizontalLayoutUI();
  right->SetFixedWidth(20);
  root->Add(left);
  root->Add(new CControlUI());
  root->Add(right);
  wnd.pm.AttachDialog(root);
  testing::PaintNow(wnd);
  ASSERT_EQ(right->GetPos().left, kWidth - 20);
  left->NeedUpdate();
  right->NeedUpdate();
  UpdateWindow(wnd);
  // Two InvalidateRect calls would leave two rectangles; one leaves a single box over both.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(wnd, region, FALSE), SIMPLEREGION);
  RECT box{};
  GetRgnBox(region, &box);
  DeleteObject(region);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, kWidth);
}

}  // namespace
}  // namespace UiLib
