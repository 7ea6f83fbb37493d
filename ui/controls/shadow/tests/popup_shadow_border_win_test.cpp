/*
 * Checks the popup shadow border against real windows and in-memory drawing surfaces. The tests
 * build a hidden popup with the default window procedure, hand it to Create, and then call
 * FollowOwner and Refresh by hand, because that popup passes no messages on. The order matters:
 * Create makes the window and loads the images, FollowOwner decides whether and where the shadow
 * shows, and Refresh shapes it only while it is visible. Results are read back as window styles,
 * rectangles, regions or single pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/UiLib/Core/resources/res_package_writer.h"
#include "ui/controls/shadow/popup_shadow_border.h"
#include "ui/controls/testing/shadow_test_support.h"

namespace UiLib {
namespace {

using testing::ClearSurface;
using testing::MakePng;
using testing::Rgba;
using testing::ShippedEngine;

// Reads a pixel as one 32-bit word: alpha in the top byte, then red, green and blue, so 0x80193264
// is alpha 0x80, red 0x19, green 0x32, blue 0x64. The caller keeps x and y inside the image and
// checks first that it is not null.
uint32_t PixelAt(const CImage& image, int x, int y) {
  return *reinterpret_cast<const uint32_t*>(image.GetPixelAddress(x, y));
}

// A plain popup to put the shadow around.
class OwnerWindow {
 public:
  // The class is registered again for each owner; a repeat fails because the name is taken, and
  // the first registration goes on serving. Without WS_VISIBLE the window starts hidden, which the
  // visibility tests rely on.
  OwnerWindow(int x, int y, int width, int height, DWORD ex_style = 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"ShadowBorderTestOwner";
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(ex_style, wc.lpszClassName, u"owner", WS_POPUP, x, y, width, height,
                            nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~OwnerWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

using testing::WindowRect;

// The owner's move as its WM_WINDOWPOSCHANGED reports it.
WINDOWPOS Moved(HWND owner) {
  const RECT r = WindowRect(owner);
  return WINDOWPOS{owner, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, 0};
}

class PopupShadowBorder : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes the test body be skipped, so no test runs without the package.
  void SetUp() override { ASSERT_TRUE(engine_.HasPackage()) << "the build makes lumo.zkmt"; }
  ShippedEngine engine_;
};

TEST_F(PopupShadowBorder, TheShippedImagesAreNineGridShadowsStoredPremultiplied) {
  OwnerWindow owner(100, 100, 300, 200);
  CPopupShadowBorder border;
  border.Create(owner.hwnd(), false);
  for (int i = 0; i < 2; ++i) {
    const CImage& image = border.GetImage(i);
    ASSERT_FALSE(image.IsNull()) << i;
    ASSERT_EQ(image.GetWidth(), 64);
    ASSERT_EQ(image.GetHeight(), 64);
    EXPECT_EQ(PixelAt(image, 0, 0) >> 24, 0u) << "clear at the outer corner";
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const uint32_t p = PixelAt(image, x, y);
        const uint32_t alpha = p >> 24;
        // Premultiplied colour is colour * alpha / 255, so a channel can never exceed its pixel's
        // alpha; straight colour in a faint pixel would break this.
        ASSERT_LE((p >> 16) & 0xFF, alpha) << x << "," << y;
        ASSERT_LE(p & 0xFF, alpha) << x << "," << y;
      }
    }
  }
  // Darker around the active window; both fade out towards the edge.
  EXPECT_EQ(PixelAt(border.GetImage(0), 32, 32), 0x33000000u);
  // Alpha 0x1C is 28 of 255, about 11 percent black, against 0x33, 51 of 255 or 20 percent, for
  // image 0.
  EXPECT_EQ(PixelAt(border.GetImage(1), 32, 32), 0x1C000000u);
  EXPECT_LT(PixelAt(border.GetImage(0), 32, 5) >> 24, PixelAt(border.GetImage(0), 32, 15) >> 24);
}

TEST_F(PopupShadowBorder, PathsLoadFromThePackagesAndColoursArePremultiplied) {
  zp::PackageWriter writer;
  // The first pixel is stored at alpha 128, so loading must scale it: 50 * 128 / 255 gives 25
  // (0x19), 100 gives 50 (0x32) and 200 gives 100 (0x64). The opaque white one must come through
  // unchanged.
  const std::vector<uint8_t> png = MakePng(2, 1, {{50, 100, 200, 128}, {255, 255, 255, 255}});
  ASSERT_TRUE(writer.AddFile(u"shadow_test\\a.png", png, false));
  ASSERT_TRUE(writer.AddFile(u"shadow_test\\b.png", MakePng(1, 1, {{0, 0, 0, 0}}), false));
  const std::vector<uint8_t> package = writer.Finish();
  ResLoaderTKZ program(package.data(), package.size());
  SetResLoader(&program);

  OwnerWindow owner(0, 0, 10, 10);
  CPopupShadowBorder border;
  // Resource 1 of type "PNG" does not exist in this program: only the paths are read.
  border.SetImageSource(0, 1, u"shadow_test\\a.png");
  border.SetImageSource(1, 1, u"shadow_test\\b.png");
  border.Create(owner.hwnd(), false);
  // The loader is a local, so the global pointer is cleared before the first assertion that could
  // leave the test early. The images are read after this, so Create must have loaded them already.
  SetResLoader(nullptr);
  ASSERT_FALSE(border.GetImage(0).IsNull());
  // Blue 200, green 100, red 50 at alpha 128.
  EXPECT_EQ(PixelAt(border.GetImage(0), 0, 0), 0x80193264u);
  EXPECT_EQ(PixelAt(border.GetImage(0), 1, 0), 0xFFFFFFFFu);
  // The image at index 0 is two pixels wide, so a width of 1 shows that each index kept its own
  // path.
  EXPECT_EQ(border.GetImage(1).GetWidth(), 1);
}

TEST_F(PopupShadowBorder, AnEmptyPathWithoutItsResourceLeavesTheImagesEmpty) {
  OwnerWindow owner(0, 0, 10, 10);
  CPopupShadowBorder border;
  // Only image 1 loses its path, yet both are expected to come out empty: one empty path is enough
  // to turn the pair away from the packages.
  border.SetImageSource(1, 1, u"");
  border.Create(owner.hwnd(), false);
  EXPECT_TRUE(border.GetImage(0).IsNull()) << "an empty path sends both to the resources";
  EXPECT_TRUE(border.GetImage(1).IsNull());
  ClearSurface surface(60, 60);
  // Drawing with empty images must be harmless and leave the cleared surface at zero.
  border.DrawShadow(surface.dc(), {0, 0, 60, 60});
  EXPECT_EQ(surface.At(0, 0), 0u);
}

TEST_F(PopupShadowBorder, TheShadowWindowIsALayeredToolWindowOwnedByThePopup) {
  // A shadow that is not clickable must let the mouse through, hence WS_EX_TRANSPARENT and
  // WS_DISABLED; the clickable one has neither.
  struct Case {
    bool clickable;
    DWORD ex_style;
    DWORD style;
  } cases[] = {
      {false, WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
       WS_POPUP | WS_DISABLED},
      {true, WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP},
  };
  for (const Case& c : cases) {
    OwnerWindow owner(0, 0, 10, 10);
    CPopupShadowBorder border;
    border.Create(owner.hwnd(), c.clickable);
    HWND shadow = border.GetShadowWindow();
    ASSERT_TRUE(IsWindow(shadow));
    char16_t name[64] = {};
    GetClassNameW(shadow, name, 64);
    EXPECT_EQ(std::u16string(name), u"basepopupshadow");
    EXPECT_EQ(
        static_cast<DWORD>(GetWindowLongW(shadow, GWL_EXSTYLE)) & ~static_cast<DWORD>(WS_EX_LEFT),
        c.ex_style);
    // Only these two bits are compared, since the system adds styles of its own, such as
    // WS_CLIPSIBLINGS, to a top-level window.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(shadow, GWL_STYLE)) & (WS_POPUP | WS_DISABLED),
              c.style);
    EXPECT_EQ(GetWindow(shadow, GW_OWNER), owner.hwnd());
    border.Create(owner.hwnd(), c.clickable);
    EXPECT_EQ(border.GetShadowWindow(), shadow) << "made once";
    border.DestroyShadowWindow();
    EXPECT_FALSE(IsWindow(shadow));
  }
}

TEST_F(PopupShadowBorder, TheShadowFollowsItsOwnerAndHidesWithIt) {
  OwnerWindow owner(100, 100, 300, 200);
  CPopupShadowBorder border;
  border.Create(owner.hwnd(), false);
  HWND shadow = border.GetShadowWindow();
  border.FollowOwner(nullptr);
  EXPECT_FALSE(border.IsVisible()) << "the owner is not shown yet";
  EXPECT_FALSE(IsWindowVisible(shadow));

  ShowWindow(owner.hwnd(), SW_SHOWNOACTIVATE);
  WINDOWPOS pos = Moved(owner.hwnd());
  border.FollowOwner(&pos);
  EXPECT_TRUE(border.IsVisible());
  EXPECT_TRUE(IsWindowVisible(shadow));
  RECT r = WindowRect(shadow);
  // The shadow reaches 20 pixels beyond the owner on each side: 100 - 20 = 80 for left and top,
  // 300 + 40 = 340 wide and 200 + 40 = 240 high.
  EXPECT_EQ(r.left, 80);
  EXPECT_EQ(r.top, 80);
  EXPECT_EQ(r.right - r.left, 340);
  EXPECT_EQ(r.bottom - r.top, 240);

  ShowWindow(owner.hwnd(), SW_MAXIMIZE);
  pos = Moved(owner.hwnd());
  border.FollowOwner(&pos);
  EXPECT_TRUE(IsWindowVisible(shadow)) << "shown, out of sight";
  r = WindowRect(shadow);
  // Around a maximized owner there is no room for a border, so the window is parked off the screen
  // at a small fixed size rather than hidden.
  EXPECT_EQ(r.left, -3000);
  EXPECT_EQ(r.top, -3000);
  EXPECT_EQ(r.right - r.left, 100);
  EXPECT_EQ(r.bottom - r.top, 100);

  ShowWindow(owner.hwnd(), SW_SHOWMINNOACTIVE);
  pos = Moved(owner.hwnd());
  border.FollowOwner(&pos);
  EXPECT_FALSE(border.IsVisible());
  EXPECT_FALSE(IsWindowVisible(shadow));

  // Restoring first takes the minimized state away, so the hiding expected next is put down to
  // SetEnabled(false).
  ShowWindow(owner.hwnd(), SW_RESTORE);
  border.SetEnabled(false);
  border.FollowOwner(&pos);
  EXPECT_FALSE(border.IsVisible());
  EXPECT_FALSE(IsWindowVisible(shadow));
}

// The region box and whether each point of a table is inside the shadow's region.
void ExpectFrameRegion(HWND shadow) {
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. It
  // returns ERROR for a window that has no region set.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(shadow, region), ERROR);
  RECT box{};
  GetRgnBox(region, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 340);
  EXPECT_EQ(box.bottom, 240);
  // The hole is the owner's 300 by 200 area moved in by 20, so it covers x 20 to 319 and y 20 to
  // 219. The probes sit on both sides of those limits: 19 and 320 are in the frame, 20 and 319 are
  // not.
  struct Probe {
    int x, y;
    bool inside;
  } probes[] = {
      {0, 0, true},     {19, 120, true},   {20, 120, false},  {170, 19, true},
      {170, 20, false}, {319, 219, false}, {320, 120, true},  {170, 220, true},
      {339, 239, true}, {20, 20, false},   {170, 120, false},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(PtInRegion(region, p.x, p.y) != 0, p.inside) << p.x << "," << p.y;
  }
  DeleteObject(region);
}

TEST_F(PopupShadowBorder, RefreshShapesTheShadowToTheFrameAroundTheOwnerOnceForEachChange) {
  OwnerWindow owner(100, 100, 300, 200);
  CPopupShadowBorder border;
  border.Create(owner.hwnd(), false);
  HWND shadow = border.GetShadowWindow();
  border.Refresh(1);
  EXPECT_EQ(GetWindowRgn(shadow, CreateRectRgn(0, 0, 0, 0)), ERROR) << "not visible: nothing";

  ShowWindow(owner.hwnd(), SW_SHOWNOACTIVATE);
  WINDOWPOS pos = Moved(owner.hwnd());
  border.FollowOwner(&pos);
  border.Refresh(1);
  ExpectFrameRegion(shadow);

  // The same rectangle and flag paint nothing: a region taken away stays away.
  SetWindowRgn(shadow, nullptr, FALSE);
  border.Refresh(1);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(shadow, probe), ERROR);
  border.Refresh(0);
  EXPECT_NE(GetWindowRgn(shadow, probe), ERROR) << "the flag changed";
  // Taking the region away again leaves a marker: if one is found after the next Refresh, that
  // call must have painted.
  SetWindowRgn(shadow, nullptr, FALSE);
  // The owner moves 50 pixels right and SWP_NOSIZE ignores the two zeros, so the size stays the
  // same and a new position alone has to cause the repaint.
  SetWindowPos(owner.hwnd(), nullptr, 150, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  pos = Moved(owner.hwnd());
  border.FollowOwner(&pos);
  border.Refresh(0);
  EXPECT_NE(GetWindowRgn(shadow, probe), ERROR) << "the rectangle changed";
  DeleteObject(probe);
}

TEST_F(PopupShadowBorder, NineGridCopiesCornersAndStretchesEdgesAndCentre) {
  OwnerWindow owner(0, 0, 10, 10);
  CPopupShadowBorder border;
  border.Create(owner.hwnd(), false);
  const CImage& image = border.GetImage(0);
  ASSERT_FALSE(image.IsNull());
  ClearSurface surface(340, 240);
  border.DrawShadow(surface.dc(), {0, 0, 340, 240});
  // Over a clear surface each part is the image's premultiplied pixels.
  struct Probe {
    // Corners keep their distance from the nearest edges: x 339 of 340 reads column 63 of 64, and
    // 330 reads 54. Points on the stretched parts are taken at the middle, so 170 of 340 reads
    // column 32 and 120 of 240 reads row 32.
    int x, y, image_x, image_y;
  } probes[] = {
      {0, 0, 0, 0},      {5, 12, 5, 12},     {23, 23, 23, 23},   {339, 0, 63, 0},
      {330, 10, 54, 10}, {0, 239, 0, 63},    {330, 230, 54, 54}, {170, 5, 32, 5},
      {5, 120, 5, 32},   {335, 120, 59, 32}, {170, 235, 32, 59}, {170, 120, 32, 32},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(surface.At(p.x, p.y), PixelAt(image, p.image_x, p.image_y)) << p.x << "," << p.y;
  }

  // With top and bottom 0: left, a one-pixel column stretched, right.
  ClearSurface strip(100, 64);
  // The strip is as high as the image, so rows map one to one. The 24-pixel sides leave x 24 to 75
  // for the middle, where 50 and 70 must both show column 24, while x 99 falls in the right part
  // and reads column 63.
  CPopupShadowBorder::DrawNineGrid(strip.dc(), {0, 0, 100, 64}, image, 24, 24, 0, 0);
  for (int y : {0, 10, 40}) {
    EXPECT_EQ(strip.At(3, y), PixelAt(image, 3, y));
    EXPECT_EQ(strip.At(50, y), PixelAt(image, 24, y));
    EXPECT_EQ(strip.At(70, y), PixelAt(image, 24, y));
    EXPECT_EQ(strip.At(99, y), PixelAt(image, 63, y));
  }
}

}  // namespace
}  // namespace UiLib
