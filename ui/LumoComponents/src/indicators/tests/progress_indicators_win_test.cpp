#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/UiLib/Animation/animation.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"
#include "ui/controls/testing/control_test_support.h"

namespace lumo {
namespace {

constexpr int kSide = 100;

// A transparent canvas surface the controls draw on.
class CanvasSurface {
 public:
  CanvasSurface() : pixels_(kSide * kSide, 0) {}
  void Draw(UiLib::CControlUI& control) {
    auto canvas = qvr::Canvas::MakeRasterDirect(
        {kSide, kSide, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, pixels_.data(),
        kSide * 4);
    control.Draw(UiLib::ComptibleRenderContext(canvas, {0, 0, kSide, kSide}, nullptr));
  }
  uint32_t At(int x, int y) const { return pixels_[y * kSide + x]; }

 private:
  std::vector<uint32_t> pixels_;
};

class Indicators : public ::testing::Test {
 protected:
  void SetUp() override { UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
};

TEST_F(Indicators, CirclePieIsAQuarterOfRadius46FromTheTop) {
  CircleProgressUI circle;
  circle.SetAttribute(u"distance", u"4");
  circle.SetAttribute(u"percent", u"25");
  circle.SetAttribute(u"pieColor", u"#FF0000FF");
  circle.SetAttribute(u"circleColor", u"#FF00FF00");
  circle.SetPos({0, 0, kSide, kSide});
  CanvasSurface surface;
  surface.Draw(circle);
  // From 270 degrees (the top) clockwise to 0 (the right): the upper right quarter.
  EXPECT_EQ(surface.At(70, 30), 0xFF0000FFu);
  EXPECT_EQ(surface.At(52, 7), 0xFF0000FFu);  // 44.05 from the centre
  EXPECT_EQ(surface.At(30, 30), 0u);
  EXPECT_EQ(surface.At(70, 70), 0u);
  EXPECT_EQ(surface.At(52, 3), 0u);                   // 47.04: beyond the pie, inside the outline
  EXPECT_GT((surface.At(50, 0) >> 8) & 0xFF, 0xC0u);  // the green outline at 49.5
  EXPECT_TRUE(circle.SupportsCanvasDraw());
  EXPECT_EQ(std::u16string(circle.GetClass()), u"ControlUI");
}

TEST_F(Indicators, ArcProgressColourWords) {
  PictureArcProgressUI arc;
  struct Case {
    const char16_t* word;
    uint32_t arc, track;
  } cases[] = {{u"white", 0xCCFFFFFF, 0x26FFFFFF},
               {u"brand", 0xFF07C160, 0x2607C160},
               {u"other", 0xE6000000, 0x26000000}};
  for (const Case& c : cases) {
    arc.SetAttribute(u"arccolor", c.word);
    EXPECT_EQ(arc.GetArcColor(), c.arc);
    EXPECT_EQ(arc.GetTrackColor(), c.track);
  }
  arc.SetAttribute(u"pieColor", u"#FF112233");
  EXPECT_EQ(arc.GetArcColor(), 0xFF112233u);
}

TEST_F(Indicators, LoadingRingAlphaStepsAndStartAngle) {
  const uint32_t base = 0x10606060;
  EXPECT_EQ(PictureArcLoadingUI::SegmentColor(base, 0), base);
  EXPECT_EQ(PictureArcLoadingUI::SegmentColor(base, 49), base + 26 * 0x1000000u);
  EXPECT_EQ(PictureArcLoadingUI::SegmentColor(base, 74), base + 51 * 0x1000000u);
  EXPECT_EQ(PictureArcLoadingUI::SegmentColor(base, 99), base + 126 * 0x1000000u);
  EXPECT_EQ(PictureArcLoadingUI::SegmentColor(0xFF606060, 99), 0x7D606060u);  // wraps

  PictureArcLoadingUI ring;
  ring.SetAttribute(u"startAngle", u"450");
  EXPECT_EQ(ring.GetCurrentAngle(), 90.0f);
  ring.SetAttribute(u"startAngle", u"720");
  EXPECT_EQ(ring.GetCurrentAngle(), 360.0f);
}

TEST_F(Indicators, LoadingRingTurnsAndPausesWhileHidden) {
  uint64_t now = 5000;
  UiLib::AnimationManager clock([&] { return now; });
  UiLib::testing::FakePaintManager manager;
  manager.animation = &clock;
  PictureArcLoadingUI ring;
  ring.SetManager(&manager, nullptr, false);
  ring.SetAttribute(u"arccolor", u"brand");
  ring.SetPos({0, 0, kSide, kSide});
  EXPECT_EQ(ring.GetAnimation(), nullptr);
  CanvasSurface surface;
  surface.Draw(ring);  // the first paint starts it
  ASSERT_NE(ring.GetAnimation(), nullptr);
  EXPECT_TRUE(ring.GetAnimation()->IsRunning());

  now += 200;  // a quarter turn from 270
  clock.Tick();
  EXPECT_FLOAT_EQ(ring.GetCurrentAngle(), 0.0f);
  ring.SetVisible(false);
  EXPECT_TRUE(ring.GetAnimation()->IsPaused());
  now += 5000;
  clock.Tick();
  ring.SetVisible(true);
  EXPECT_FALSE(ring.GetAnimation()->IsPaused());
  clock.Tick();
  EXPECT_FLOAT_EQ(ring.GetCurrentAngle(), 0.0f);  // the hidden time did not turn it
  now += 100;
  clock.Tick();
  EXPECT_FLOAT_EQ(ring.GetCurrentAngle(), 45.0f);
  surface.Draw(ring);  // later paints make no second animation
  EXPECT_TRUE(ring.GetAnimation()->IsRunning());
}

// Nothing here starts GDI+: the arcs start it themselves.
TEST_F(Indicators, GdiPathDrawsTheArcs) {
  {
    UiLib::testing::Surface surface(kSide, kSide);
    PictureArcProgressUI arc;
    arc.SetAttribute(u"percent", u"50");
    arc.SetPos({0, 0, kSide, kSide});
    arc.DoPaint(surface.dc(), {0, 0, kSide, kSide});
    // The light track runs all round; the dark value arc goes from the top down the right.
    auto dark = [&](RECT r) {
      GdiFlush();
      int n = 0;
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) n += (surface.pixels()[y * kSide + x] & 0xFF) < 128;
      }
      return n;
    };
    EXPECT_GT(surface.Ink({0, 0, 50, kSide}), 0);
    EXPECT_EQ(dark({0, 0, 45, kSide}), 0);
    EXPECT_GT(dark({55, 0, kSide, kSide}), 0);
    UiLib::testing::Surface untouched(kSide, kSide);
    arc.DoPaint(untouched.dc(), {200, 200, 300, 300});  // the dirty area misses it
    EXPECT_EQ(untouched.Ink({0, 0, kSide, kSide}), 0);

    UiLib::testing::Surface ring_surface(kSide, kSide);
    PictureArcLoadingUI ring;
    ring.SetPos({0, 0, kSide, kSide});
    ring.DoPaint(ring_surface.dc(), {0, 0, kSide, kSide});
    EXPECT_GT(ring_surface.Ink({0, 0, kSide, kSide}), 0);
    EXPECT_EQ(ring.GetAnimation(), nullptr);  // no window manager: no animation
  }
}

}  // namespace
}  // namespace lumo
