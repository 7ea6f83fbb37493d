/*
 * Draws short strings onto a small in-memory canvas and judges the result by its pixels: where the
 * ink lies, how opaque it is and how much of it there is. The fixture hands its pixel vector to
 * the canvas as storage, so a draw shows up in the vector at once and the helpers read it back
 * from there. Tests that draw more than once must clear the pixels in between, or old ink would
 * count in the next check. The expected positions rest on the fonts named here, which have to be
 * installed.
 */
#include <gtest/gtest.h>

#include "ui/qvRender/gdi/canvas_text_line.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

#include <vector>

#include "testing/pixel_probe.h"

namespace {

using pavoke::testing::PixelAt;
using UiLib::CGdiRenderer;

// The alignment flags.
constexpr int kCenter = 1, kRight = 2, kVCenter = 4, kBottom = 8;
using pavoke::testing::PixelView;

// fonts-dejavu-core's fixed-pitch face: every advance 1233/2048 of the size.
qvr::Font::Ptr Mono() {
  const qvr::FontStyle normal;
  // At size 20 an advance is 20 * 1233 / 2048 = 12.04 pixels; the widths and columns expected
  // below follow from it.
  auto f = qvr::Font::Make("DejaVu Sans Mono", &normal, 20);
  EXPECT_TRUE(f->getTypeface()) << "DejaVu Sans Mono is not installed";
  return f;
}

class CanvasTextTest : public ::testing::Test {
 protected:
  static constexpr int kW = 200, kH = 80;
  void SetUp() override {
    // Tests also call SetUp themselves to start again from transparent pixels. The canvas is made
    // after the assign because it keeps the vector's data pointer.
    px_.assign(size_t(kW) * kH, 0);
    canvas_ = qvr::Canvas::MakeRasterDirect(
        {kW, kH, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px_.data(), size_t(kW) * 4);
  }
  PixelView view() const { return {px_.data(), kW, kH, size_t(kW) * 4}; }
  // The box around every pixel with some ink.
  RECT ink() const {
    // Starts inside out, so without any ink left stays greater than right; callers check that
    // before trusting the box.
    RECT r{kW, kH, 0, 0};
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // Faint antialiased edges, below a quarter of full alpha, don't count as ink.
        if ((PixelAt(view(), x, y) >> 24) < 64) continue;
        r.left = std::min<int32_t>(r.left, x);
        r.top = std::min<int32_t>(r.top, y);
        r.right = std::max<int32_t>(r.right, x + 1);
        r.bottom = std::max<int32_t>(r.bottom, y + 1);
      }
    }
    return r;
  }
  // The highest alpha on the canvas; 0 means that nothing was drawn.
  uint32_t darkest() const {
    uint32_t best = 0;
    for (uint32_t p : px_) best = std::max(best, p >> 24);
    return best;
  }
  std::vector<uint32_t> px_;
  qvr::Canvas::Ptr canvas_;
};

TEST_F(CanvasTextTest, FlagsPlaceTheLine) {
  const RECT box{0, 0, kW, kH};
  const SIZE size = CGdiRenderer::MeasureCanvasText(u"HH", Mono());
  EXPECT_EQ(size.cx, 25);  // ceil(2 * 12.04)
  EXPECT_GT(size.cy, 20);
  struct Case {
    int flags;
    bool right, bottom, hcentre, vcentre;
  } cases[] = {
      {0, false, false, false, false},
      {kRight | kCenter, true, false, false, false},
      {kBottom | kVCenter, false, true, false, false},
      {kCenter | kVCenter, false, false, true, true},
  };
  // Where both flags of an axis are set, right wins over centre and bottom over vertical centre.
  for (const Case& c : cases) {
    SetUp();
    CGdiRenderer::DrawCanvasText(canvas_.get(), box, u"HH", 0xFF000000, Mono(), c.flags);
    const RECT r = ink();
    SCOPED_TRACE(c.flags);
    ASSERT_LT(r.left, r.right);
    if (c.right) {
      // The letter's own side bearing keeps its ink a little off the edge, hence the slack.
      EXPECT_GE(r.right, kW - 3);
    } else if (c.hcentre) {
      EXPECT_NEAR((r.left + r.right) / 2.0, kW / 2.0, 3);
    } else {
      EXPECT_LE(r.left, 4);
    }
    if (c.bottom) {
      EXPECT_GE(r.bottom, kH - size.cy / 2);
    } else if (c.vcentre) {
      EXPECT_NEAR((r.top + r.bottom) / 2.0, kH / 2.0, size.cy / 2.0);
    } else {
      EXPECT_LE(r.bottom, size.cy);
    }
  }
}

TEST_F(CanvasTextTest, ColourWithoutAlphaIsOpaque) {
  const RECT box{0, 0, kW, kH};
  // The colour's alpha byte is 0 here, yet the text must come out fully opaque; 0x80 below must
  // stay at about 128.
  CGdiRenderer::DrawCanvasText(canvas_.get(), box, u"HHHH", 0xFF0000, Mono(), 0);
  EXPECT_EQ(darkest(), 255u);
  bool red = false;
  for (uint32_t p : px_) red |= p == 0xFFFF0000;
  EXPECT_TRUE(red);
  SetUp();
  CGdiRenderer::DrawCanvasText(canvas_.get(), box, u"HHHH", 0x80FF0000, Mono(), 0);
  EXPECT_NEAR(double(darkest()), 128, 2);
  SetUp();
  // A null canvas or a null font draws nothing, and a null font measures as zero width.
  CGdiRenderer::DrawCanvasText(nullptr, box, u"HHHH", 0xFF0000, Mono(), 0);
  CGdiRenderer::DrawCanvasText(canvas_.get(), box, u"HHHH", 0xFF0000, nullptr, 0);
  EXPECT_EQ(darkest(), 0u);
  EXPECT_EQ(CGdiRenderer::MeasureCanvasText(u"HH", nullptr).cx, 0);
}

TEST_F(CanvasTextTest, TooWideEndsWithDots) {
  // Ten columns of room for twenty letters: seven letters and "...".
  const RECT box{0, 0, 121, kH};
  // Seven letters end at 7 * 12.04 = 84.3 and the three dots at 120.4, within the 121 pixels; the
  // scans below start at 86 to miss the last letter's edge.
  CGdiRenderer::DrawCanvasText(canvas_.get(), box, u"MMMMMMMMMMMMMMMMMMMM", 0xFF000000, Mono(), 0);
  const RECT r = ink();
  EXPECT_LE(r.right, 121);
  // The last three columns hold dots: ink only near the baseline there.
  const int baseline = 19;  // top + ascent of the line, within a pixel
  int high = 0;
  for (int y = 0; y < baseline - 5; ++y) {
    for (int x = 86; x < 120; ++x) high += (PixelAt(view(), x, y) >> 24) > 64;
  }
  EXPECT_EQ(high, 0);
  int low = 0;
  for (int y = baseline - 4; y < baseline + 2; ++y) {
    for (int x = 86; x < 120; ++x) low += (PixelAt(view(), x, y) >> 24) > 64;
  }
  EXPECT_GT(low, 6);
}

TEST_F(CanvasTextTest, AKeptLineIsBuiltAgainOnlyWhenItsTextColourOrFontChange) {
  UiLib::CanvasTextLine line;
  const qvr::Font::Ptr font = Mono();
  const RECT rect{0, 0, kW, kH};
  line.Draw(canvas_.get(), rect, u"kept", 0xFF000000, font, kVCenter);
  const std::vector<uint32_t> once = px_;
  // Assigning the same size reuses the vector's storage, so the canvas still points at valid
  // pixels.
  px_.assign(px_.size(), 0);
  line.Draw(canvas_.get(), rect, u"kept", 0xFF000000, font, kVCenter);
  EXPECT_EQ(px_, once);
  EXPECT_EQ(line.builds(), 1);
  EXPECT_EQ(line.layouts(), 1);
  // The same pixels as a line made for one draw.
  px_.assign(px_.size(), 0);
  CGdiRenderer::DrawCanvasText(canvas_.get(), rect, u"kept", 0xFF000000, font, kVCenter);
  EXPECT_EQ(px_, once);

  // A narrower rectangle costs a new layout but no new build.
  line.Draw(canvas_.get(), {0, 0, kW / 2, kH}, u"kept", 0xFF000000, font, kVCenter);
  EXPECT_EQ(line.builds(), 1);
  EXPECT_EQ(line.layouts(), 2);
  struct Change {
    const char16_t* text;
    uint32_t argb;
    qvr::Font::Ptr font;
  } const changes[] = {
      {u"other", 0xFF000000, font},
      {u"other", 0xFFFF0000, font},
      {u"other", 0xFFFF0000, Mono()},
  };
  int builds = 1;
  // Each entry changes one thing from the draw before it: the text, the colour, then the font. The
  // last font has the same face and size but comes from another Mono() call, and that alone must
  // cause a build.
  for (const Change& c : changes) {
    line.Draw(canvas_.get(), rect, c.text, c.argb, c.font, kVCenter);
    EXPECT_EQ(line.builds(), ++builds);
  }
}

}  // namespace

// WenQuanYi Micro Hei has no bold face: bold is synthesised, for Latin and Chinese alike.
TEST_F(CanvasTextTest, BoldOfAFamilyWithoutABoldFaceIsHeavier) {
  const RECT box{0, 0, kW, kH};
  const auto ink_of = [&](int weight, const char16_t* text) {
    SetUp();
    const qvr::FontStyle style(weight, 5, 0);
    auto font = qvr::Font::Make("WenQuanYi Micro Hei", &style, 20);
    EXPECT_TRUE(font->getTypeface()) << "fonts-wqy-microhei is not installed";
    CGdiRenderer::DrawCanvasText(canvas_.get(), box, text, 0xFF000000, font, 0);
    long sum = 0;
    // Summing alpha instead of counting pixels lets partly covered edges weigh in proportion.
    for (uint32_t p : px_) sum += p >> 24;
    return sum;
  };
  // The Latin-only string is checked by itself, so heavier Chinese glyphs can't hide Latin ones
  // left regular.
  for (const char16_t* text : {u"Bold 粗体", u"HHH"}) {
    const long regular = ink_of(400, text);
    const long bold = ink_of(700, text);
    // With no regular ink, any bold ink at all would pass the ratio check.
    EXPECT_GT(regular, 0);
    // FreeType's emboldening widens each stroke by about a twenty-fourth of the size.
    EXPECT_GT(bold, regular * 115 / 100) << regular << " " << bold;
  }
}
