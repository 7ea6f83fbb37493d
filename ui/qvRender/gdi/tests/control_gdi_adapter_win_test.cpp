#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/qvRender/gdi/control_gdi_adapter.h"
#include "ui/qvRender/gdi/tests/gdi_surface.h"
#include "ui/qvRender/gdi/tests/gdi_test_images.h"

namespace UiLib {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kYellow = 0xFFFF00;

// A window's manager that also serves GDI images and fonts, as the engine's manager does.
class HostManager : public testing::FakePaintManager, public testing::FakePaintHost {
 public:
  HostManager() { gdi_host = this; }
};

// A control whose status image is drawn through the image helper, as the standard controls do.
class StatusControl : public CControlUI {
 public:
  void PaintStatusImageGdi(HDC dc) override {
    if (!status.IsEmpty()) DrawImage(dc, status, nullptr);
  }
  CUiString status;
};

// 10 x 10: blue 3 x 3 corners, green elsewhere.
std::vector<uint8_t> NineGridPng() {
  std::vector<uint32_t> px(100, 0x00FF00FF);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      if ((x < 3 || x > 6) && (y < 3 || y > 6)) px[y * 10 + x] = 0x0000FFFF;
    }
  }
  return testing::Png(10, 10, px);
}

class ControlGdiAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    RegisterControlGdiHelpers();
  }
  void TearDown() override { SetControlGdiHelpers(nullptr); }

  uint32_t Rgb(int x, int y) const { return surface_.At(x, y) & 0xFFFFFF; }

  testing::TestFileReader files_;
  HostManager manager_;
  testing::Surface surface_{40, 40};
};

TEST_F(ControlGdiAdapter, DeviceContextPathPaintsColourImagesAndBorderInOrder) {
  files_.Add(u"nine.png", NineGridPng());
  files_.Add(u"dot.png", testing::Png(1, 1, {0xFFFF00FF}));
  StatusControl control;
  control.SetManager(&manager_, nullptr, false);
  control.SetPos({5, 5, 35, 35});
  control.SetAttribute(u"bkcolor", u"#FFFF0000");
  // The nine-grid covers the left half, the status image overlaps it.
  control.SetAttribute(u"bkimage", u"file='nine.png' corner='3,3,3,3' dest='0,0,15,30'");
  control.status = u"file='dot.png' dest='10,10,20,20'";
  control.SetAttribute(u"bordercolor", u"#FF000000");
  control.SetAttribute(u"bordersize", u"1");
  control.DoPaint(surface_.dc(), {0, 0, 40, 40});

  const struct {
    int x, y;
    uint32_t rgb;
  } probes[] = {
      {2, 2, kWhite},                        // outside the control
      {30, 8, kRed},                         // the background colour beside the image
      {7, 7, kBlue},                         // a corner, unscaled
      {8, 7, kGreen},                        // past the 3-px corner on the stretched top edge
      {7, 13, kGreen},                       // past the corner on the stretched left edge
      {7, 33, kBlue},                        // the bottom-left corner
      {12, 20, kGreen},                      // the stretched centre
      {17, 17, kYellow}, {22, 22, kYellow},  // the status image over the image and the colour
      {5, 20, 0},        {34, 20, 0},        // the border over both
      {20, 5, 0},        {20, 34, 0},
  };
  for (const auto& p : probes) EXPECT_EQ(Rgb(p.x, p.y), p.rgb) << p.x << "," << p.y;
  EXPECT_FALSE(control.GetBkImage().IsEmpty());

  // A missing file draws nothing and is asked for again on the next paint; only a manager
  // that serves no GDI images fails the drawing, which empties the description.
  surface_.Fill(0xFFFFFFFF);
  control.SetAttribute(u"bkimage", u"file='gone.png'");
  control.DoPaint(surface_.dc(), {0, 0, 40, 40});
  EXPECT_EQ(Rgb(12, 20), kRed);
  EXPECT_FALSE(control.GetBkImage().IsEmpty());
  testing::FakePaintManager plain;
  control.SetManager(&plain, nullptr, false);
  control.DoPaint(surface_.dc(), {0, 0, 40, 40});
  EXPECT_TRUE(control.GetBkImage().IsEmpty());
  control.SetManager(&manager_, nullptr, false);
}

TEST_F(ControlGdiAdapter, RoundShapeClipKeepsTheCornersAndIsUndoneAfterThePaint) {
  CControlUI control;
  control.SetManager(&manager_, nullptr, false);
  control.SetPos({5, 5, 35, 35});
  control.SetAttribute(u"bkcolor", u"#FFFF0000");
  control.SetAttribute(u"borderround", u"16,16");
  control.DoPaint(surface_.dc(), {0, 0, 40, 40});
  for (POINT p : {POINT{5, 5}, POINT{34, 5}, POINT{5, 34}, POINT{34, 34}, POINT{6, 6}}) {
    EXPECT_EQ(Rgb(p.x, p.y), kWhite) << p.x << "," << p.y;
  }
  for (POINT p : {POINT{20, 20}, POINT{5, 20}, POINT{20, 5}, POINT{34, 20}, POINT{20, 34}}) {
    EXPECT_EQ(Rgb(p.x, p.y), kRed) << p.x << "," << p.y;
  }
  RECT box = {};
  GetClipBox(surface_.dc(), &box);  // the whole surface again
  EXPECT_EQ(std::make_tuple(box.left, box.top, box.right, box.bottom),
            std::make_tuple(0L, 0L, 40L, 40L));
}

TEST_F(ControlGdiAdapter, ContainerClipsChildrenToItsInnerAreaAndFloatChildrenToItself) {
  CContainerUI root;
  root.SetManager(&manager_, nullptr, false);
  auto* wide = new CControlUI;
  auto* floating = new CControlUI;
  auto* strip = new CControlUI;
  ASSERT_TRUE(root.Add(wide));
  ASSERT_TRUE(root.Add(floating));
  ASSERT_TRUE(root.Add(strip));
  root.SetAttribute(u"inset", u"5,5,5,5");
  floating->SetAttribute(u"float", u"true");
  root.SetPos({0, 0, 30, 30});
  // Children placed past the inner area 5,5 - 25,25, one floating past the container.
  wide->SetPos({0, 0, 30, 30});
  floating->SetPos({20, 20, 40, 40});
  strip->SetPos({22, 0, 30, 30});
  wide->SetAttribute(u"bkcolor", u"#FF00FF00");
  floating->SetAttribute(u"bkcolor", u"#FF0000FF");
  strip->SetAttribute(u"bkcolor", u"#FFFF0000");
  root.DoPaint(surface_.dc(), {0, 0, 40, 40});

  const struct {
    int x, y;
    uint32_t rgb;
  } probes[] = {
      {2, 2, kWhite},   {15, 15, kGreen},  // the wide child within the inner area only
      {27, 27, kBlue},  {33, 33, kWhite},  // the float child outside the inner area, not outside
      {23, 10, kRed},   {27, 10, kWhite},  // the inner clip holds again after the float child
      {15, 27, kWhite},
  };
  for (const auto& p : probes) EXPECT_EQ(Rgb(p.x, p.y), p.rgb) << p.x << "," << p.y;

  // A dirty rectangle that misses the inner area paints only the float children.
  surface_.Fill(0xFFFFFFFF);
  root.DoPaint(surface_.dc(), {25, 25, 30, 30});
  EXPECT_EQ(Rgb(27, 27), kBlue);
  EXPECT_EQ(Rgb(24, 24), kWhite);
}

TEST_F(ControlGdiAdapter, CanvasBackgroundImageIsReadThroughTheHelpers) {
  std::vector<uint32_t> px(16, 0xFF00FF00);
  auto source = qvr::Canvas::MakeRasterDirect(
      {4, 4, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px.data(), 16);
  manager_.images[u"green.png"] = CanvasImage{1.0f, source->makeImageSnapshot()};
  CControlUI control;
  control.SetManager(&manager_, nullptr, false);
  control.SetPos({5, 5, 35, 35});
  control.SetAttribute(u"bkimage", u"file='green.png' dest='2,2,8,8'");

  std::vector<uint32_t> pixels(40 * 40, 0);
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {40, 40, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, pixels.data(), 40 * 4);
  control.Draw(ComptibleRenderContext(canvas, {0, 0, 40, 40}, nullptr));
  ASSERT_EQ(manager_.image_requests.size(), 1u);
  EXPECT_EQ(manager_.image_requests[0], std::make_tuple(std::u16string(u"green.png"), 1, 6, 6));
  EXPECT_EQ(pixels[10 * 40 + 10], 0xFF00FF00u);  // within dest 7,7 - 13,13
  EXPECT_EQ(pixels[6 * 40 + 6], 0u);
  EXPECT_EQ(pixels[14 * 40 + 14], 0u);
  EXPECT_FALSE(control.GetBkImage().IsEmpty());
}

TEST_F(ControlGdiAdapter, TheEngineManagerIsTheHostOfTheDeviceContextPath) {
  files_.Add(u"nine.png", NineGridPng());
  CPaintManagerUI pm;
  StatusControl control;
  control.SetManager(&pm, nullptr, false);
  control.SetPos({5, 5, 35, 35});
  control.SetAttribute(u"bkcolor", u"#FFFF0000");
  control.SetAttribute(u"bkimage", u"file='nine.png' corner='3,3,3,3' dest='0,0,15,30'");
  control.DoPaint(surface_.dc(), {0, 0, 40, 40});
  EXPECT_EQ(Rgb(7, 7), kBlue);
  EXPECT_EQ(Rgb(12, 20), kGreen);
  EXPECT_EQ(Rgb(30, 8), kRed);
  // The image went into the manager's image map on the way.
  ASSERT_NE(pm.GetImage(u"nine.png"), nullptr);
  EXPECT_EQ(pm.GetImage(u"nine.png")->width, 10);
}

TEST_F(ControlGdiAdapter, TheEngineManagerLoadsLayoutImagesThroughTheHelpers) {
  files_.Add(u"grid.png", NineGridPng());
  CPaintManagerUI pm;
  const GdiImageRecord* image = pm.AddImage(u"grid.png", nullptr, 0xFF00FF00);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image->bitmap, nullptr);
  EXPECT_EQ(image->width, 10);
  EXPECT_EQ(image->height, 10);
  EXPECT_EQ(image->mask, 0xFF00FF00u);
  EXPECT_EQ(pm.GetImage(u"grid.png"), image);
  // The first registration of a name stays.
  EXPECT_EQ(pm.AddImage(u"grid.png", nullptr, 0), nullptr);
  EXPECT_EQ(pm.GetImage(u"grid.png"), image);
  EXPECT_EQ(pm.AddImage(u"missing.png", nullptr, 0), nullptr);
  EXPECT_EQ(pm.GetImage(u"missing.png"), nullptr);
  // A typed name is a resource id, which the file loader cannot read.
  EXPECT_EQ(pm.AddImage(u"101", u"PNG", 0), nullptr);
  pm.RemoveAllImages();
  EXPECT_EQ(pm.GetImage(u"grid.png"), nullptr);
}

}  // namespace
}  // namespace UiLib
