#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/UiLib/Animation/animation.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/resources/theme.h"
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

TEST_F(Indicators, LoadingRingAlphaRisesFromTransparentToTheColoursOwnAlpha) {
  // Shares of the colour's alpha: 26, 51 and 126 of 126 steps at segments 49, 74 and 99.
  struct Case {
    uint32_t color;
    int segment;
    uint32_t expected;
  } cases[] = {
      {0xFF3370FF, 0, 0x003370FFu},  {0xFF3370FF, 49, 0x353370FFu}, {0xFF3370FF, 74, 0x673370FFu},
      {0xFF3370FF, 99, 0xFF3370FFu}, {0x7E606060, 49, 0x1A606060u}, {0x7E606060, 74, 0x33606060u},
      {0x7E606060, 99, 0x7E606060u}, {0x80FFFFFF, 99, 0x80FFFFFFu}, {0x00606060, 99, 0x00606060u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureArcLoadingUI::SegmentColor(c.color, c.segment), c.expected)
        << std::hex << c.color << " segment " << std::dec << c.segment;
  }
  for (int k = 1; k < 100; ++k) {
    EXPECT_GE(PictureArcLoadingUI::SegmentColor(0xFF000000, k) >> 24,
              PictureArcLoadingUI::SegmentColor(0xFF000000, k - 1) >> 24)
        << k;
  }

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

// The ring on the canvas, read along its centre line from the tail (at the start angle, the
// top) clockwise to the head: nearly transparent after the tail, never fading on the way, and
// the opaque theme colour at the head.
TEST_F(Indicators, LoadingRingFadesInAlongTheArcToTheOpaqueThemeColour) {
  UiLib::SetThemeFileReader([](const UiLib::CUiString&, std::string* bytes) {
    *bytes = R"(<Theme><Color id="Brand" color="#3370FF"/></Theme>)";
    return true;
  });
  UiLib::Theme theme;
  ASSERT_TRUE(theme.Load(UiLib::CUiString(u"theme.xml")));
  UiLib::UseDefaultThemeAsGlobal(&theme);
  PictureArcLoadingUI ring;
  ring.SetAttribute(u"arccolor", u"brand");
  ring.SetPos({0, 0, kSide, kSide});
  CanvasSurface surface;
  surface.Draw(ring);
  UiLib::UseDefaultThemeAsGlobal(nullptr);
  UiLib::ReleaseProcessThemes();
  UiLib::SetThemeFileReader(nullptr);

  const double radius = (kSide - kSide * 1.75 / 20) / 2;
  auto middle_of = [&](int segment) {
    const double degrees = 270 + 3.6 * segment + 1.8;
    const double a = degrees * M_PI / 180;
    return surface.At(int(std::floor(50 + radius * std::cos(a))),
                      int(std::floor(50 + radius * std::sin(a))));
  };
  // The head's round cap reaches over the first segments; from the fourth on the tail shows.
  EXPECT_LT(middle_of(3) >> 24, 0x20u);
  uint32_t last = 0;
  for (int k = 3; k < 100; ++k) {
    const uint32_t alpha = middle_of(k) >> 24;
    EXPECT_GE(alpha + 3, last) << "segment " << k;  // pixel centres sit off the line
    last = alpha;
  }
  EXPECT_EQ(middle_of(98), 0xFF3370FFu);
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
