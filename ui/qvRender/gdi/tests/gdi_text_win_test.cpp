/*
 * Checks GDI text output by painting short strings on memory surfaces and reading the pixels back,
 * or by measuring with DT_CALCRECT and comparing with widths GDI itself reports. Plain text goes
 * through DrawText, GetTextSize and the kept GdiTextLine; markup goes through DrawHtmlText, often
 * by way of Measure. The fixture gives each test a new host, which supplies fonts, images, the
 * mouse position and the layered flag, so what one test adds does not reach the next. Expected
 * sizes are mostly worked out from the font at run time, not written down as numbers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/gdi/gdi_text_line.h"
#include "ui/qvRender/gdi/tests/gdi_surface.h"
#include "ui/qvRender/gdi/tests/gdi_test_images.h"

namespace UiLib {
namespace {

using testing::Channel;
using testing::FakePaintHost;
using testing::Png;
using testing::Surface;
using testing::TestFileReader;

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Counts the pixels of a colour (compared by red, green and blue) within [x0, x1).
int CountColour(const Surface& s, int x0, int x1, int height, uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < height; ++y) {
    // The mask drops alpha because plain GDI drawing does not keep it: 0x00FF0000 and 0xFFFF0000
    // both count as red.
    for (int x = x0; x < x1; ++x) n += (s.At(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
  }
  return n;
}

// Width of the text as GDI advances the pen, the yardstick for the expected positions below. The
// font is selected only for the call, so the DC keeps the font it had.
int Extent(HDC dc, HFONT font, const char16_t* text) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  SelectObject(dc, old);
  return size.cx;
}

// Lays markup out without drawing it and returns the rectangle as DrawHtmlText leaves it. With a
// left edge of 0, right is the width used and bottom the height. The default width of 9999 is
// there so that short texts do not wrap, and with no arrays given the room for links is 0.
RECT Measure(FakePaintHost& host, HDC dc, const char16_t* text, UINT style,
             RECT rc = {0, 0, 9999, 100}) {
  int links = 0;
  CGdiRenderer::DrawHtmlText(dc, &host, rc, text, 0xFF000000, nullptr, nullptr, links,
                             style | DT_CALCRECT);
  return rc;
}

class GdiText : public ::testing::Test {
 protected:
  // Pins the DPI, so the sizes the tests expect do not follow the screen of the machine they run
  // on.
  void SetUp() override { CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  // The layout counts the external leading into each line, so n lines of default text are expected
  // to end at n times this value.
  int LineHeight() {
    const TEXTMETRICW& tm = host.GetDefaultFontInfo()->tm;
    return tm.tmHeight + tm.tmExternalLeading;
  }
  FakePaintHost host;
};

TEST_F(GdiText, DrawTextPlainAndLayered) {
  {
    Surface s(80, 20, kWhite);
    RECT rc = {0, 0, 80, 20};
    CGdiRenderer::DrawText(s.dc(), &host, rc, u"Hello", 0xFFFF0000, ThemeFontValue(0),
                           DT_SINGLELINE);
    // How many pixels are pure red depends on the glyph shapes, so the test asks only for a low
    // minimum.
    EXPECT_GT(CountColour(s, 0, 80, 20, 0xFF0000), 10);
    // Without a host there is no source of fonts, and the call must leave the surface without any
    // green.
    CGdiRenderer::DrawText(s.dc(), nullptr, rc, u"Hello", 0xFF00FF00, ThemeFontValue(0), 0);
    EXPECT_EQ(CountColour(s, 0, 80, 20, 0x00FF00), 0);
  }
  host.layered = true;
  {
    // Half-transparent red: full coverage lands on white at half strength.
    Surface s(80, 20, kWhite);
    RECT rc = {0, 0, 80, 20};
    CGdiRenderer::DrawText(s.dc(), &host, rc, u"Hello", 0x80FF0000, ThemeFontValue(0),
                           DT_SINGLELINE);
    int half = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 80; ++x) {
        const uint32_t p = s.At(x, y);
        if (p == kWhite) continue;
        // Coverage arithmetic divides by 256: full red is 254.
        EXPECT_GE(Channel(p, 16), 254);
        EXPECT_EQ(Channel(p, 24), 255);
        // Alpha 0x80 over white leaves green at about 255 * (255 - 128) / 255 = 127. The range of
        // 125 to 130 takes in rounding; partly covered edge pixels are lighter and are not
        // counted.
        half += Channel(p, 8) >= 125 && Channel(p, 8) <= 130;
      }
    }
    EXPECT_GT(half, 10);
  }
  {
    Surface s(80, 20, kWhite);
    RECT rc = {0, 0, 80, 20};
    CGdiRenderer::DrawText(s.dc(), &host, rc, u"Hello", 0x00FF0000, ThemeFontValue(0),
                           DT_SINGLELINE);
    // Alpha 0 must draw nothing on a layered host. The empty rectangle excludes no pixel, so the
    // whole surface is compared.
    EXPECT_TRUE(s.UnchangedOutside({0, 0, 0, 0}, kWhite));
  }
}

// The fake host with a smoothed font of the given pixel height, as the windows' fonts are
// (the default quality).
class SmoothHost : public FakePaintHost {
 public:
  // A negative height asks CreateFontW for the character height and not the cell height. The font
  // belongs to this object and is deleted with it.
  explicit SmoothHost(int height) {
    info_.font =
        CreateFontW(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"WenQuanYi Micro Hei");
  }
  ~SmoothHost() { DeleteObject(info_.font); }
  // Ignores the reference, so each text drawn with this host uses the one font under test.
  const GdiFontInfo* GetFontInfoByRef(const ThemeFontValue&) override { return &info_; }

 private:
  GdiFontInfo info_;
};

// Text on a layered window carries the ink the same text has on a plain window, at every
// size the layouts use at 96 and 144 DPI: dark text as on a light window, light text as on
// a dark one.
TEST_F(GdiText, LayeredTextHasTheInkOfPlainText) {
  const struct {
    uint32_t text, background;
  } cases[] = {{0xFF1F2329, 0xFFFFFFFF}, {0xFF000000, 0xFFF2F3F5}, {0xFFFFFFFF, 0xFF1F2329}};
  for (int height : {11, 12, 13, 14, 16, 18, 20, 21, 24}) {
    SmoothHost smooth(height);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(height) + " px, text " + std::to_string(c.text));
      // Indexed by the layered flag: ink[0] is the plain window, ink[1] the layered one.
      long ink[2] = {};
      for (bool layered : {false, true}) {
        smooth.layered = layered;
        Surface s(200, 32, c.background);
        RECT rc = {0, 0, 200, 32};
        CGdiRenderer::DrawText(s.dc(), &smooth, rc, u"模糊拼音 Edit", c.text, ThemeFontValue(0),
                               DT_SINGLELINE);
        for (int y = 0; y < 32; ++y) {
          for (int x = 0; x < 200; ++x) {
            // Ink is the summed distance of green from the background. A pixel fully covered by
            // black on 0xFFF2F3F5 adds 0xF3, or 243, and a half covered one about half of that, so
            // soft edges count by their strength.
            ink[layered] += std::abs(Channel(s.At(x, y), 8) - Channel(c.background, 8));
          }
        }
      }
      // Text must really have been drawn before the ratio means anything, and this also keeps the
      // divisor away from zero.
      ASSERT_GT(ink[0], 1000);
      // The two renderings may differ by 12 percent: with 5000 on the plain window, 4400 to 5600
      // passes on the layered one.
      EXPECT_NEAR(double(ink[1]) / double(ink[0]), 1.0, 0.12) << ink[1] << " / " << ink[0];
    }
  }
}

TEST_F(GdiText, DrawingLeavesTheFontSelectedAndMeasuringPutsItBack) {
  Surface s(80, 20, kWhite);
  const HGDIOBJ original = GetCurrentObject(s.dc(), OBJ_FONT);
  const HFONT font = host.GetDefaultFontInfo()->font;
  // If the DC already held the default font, the checks below could not tell a restored selection
  // from one that was left alone.
  ASSERT_NE(original, font);
  RECT rc = {0, 0, 80, 20};
  CGdiRenderer::DrawText(s.dc(), &host, rc, u"Hello", 0xFF000000, ThemeFontValue(0),
                         DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_FONT), original);
  // The next text in the same font needs no selection; the painter restores the DC.
  rc = {0, 0, 80, 20};
  // Plays the painter's part: drawing leaves the font selected, and RestoreDC brings the original
  // one back.
  const int saved = SaveDC(s.dc());
  CGdiRenderer::DrawText(s.dc(), &host, rc, u"Hello", 0xFF000000, ThemeFontValue(0), DT_SINGLELINE);
  EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_FONT), font);
  RestoreDC(s.dc(), saved);
  EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_FONT), original);
}

TEST_F(GdiText, GetTextSizeAddsTheItalicOverhang) {
  Surface s(10, 10);
  // A missing host or a null text measures as zero width.
  EXPECT_EQ(CGdiRenderer::GetTextSize(s.dc(), nullptr, u"f", ThemeFontValue(0)).cx, 0);
  EXPECT_EQ(CGdiRenderer::GetTextSize(s.dc(), &host, nullptr, ThemeFontValue(0)).cx, 0);
  // The first font added to the host is the one ThemeFontValue(1) picks further down; 0 stays the
  // default font.
  HFONT italic = host.AddFont(FakePaintHost::kFace, 40, false, false, true);
  const int plain = Extent(s.dc(), italic, u"f");
  SelectObject(s.dc(), italic);
  ABCFLOAT abc = {};
  ASSERT_TRUE(GetCharABCWidthsFloatW(s.dc(), u'f', u'f', &abc));
  // Takes the italic font out of the DC, so GetTextSize has to select it by itself.
  SelectObject(s.dc(), GetStockObject(SYSTEM_FONT));
  // A negative C width means the glyph reaches past its advance. The cast drops the fraction, so a
  // C width of -3.6 adds 3 pixels; a positive one adds none.
  const int overhang = abc.abcfC < 0 ? static_cast<int>(-abc.abcfC) : 0;
  const SIZE size = CGdiRenderer::GetTextSize(s.dc(), &host, u"f", ThemeFontValue(1));
  EXPECT_EQ(size.cx, plain + overhang) << "C width " << abc.abcfC;
  EXPECT_GT(size.cy, 0);
}

// A kept line draws the pixels DrawText draws, and measures its shortened text again only
// when the text, the width or the style changes.
TEST_F(GdiText, AKeptLineDrawsWhatDrawTextDrawsAndMeasuresOnlyOnChange) {
  // A longer text, one with characters outside ASCII, a very short one, one with a tab, and the
  // empty string.
  const char16_t* texts[] = {u"Hello World label", u"\u6807\u7b7e Label 123", u"ab", u"tab\tbed",
                             u""};
  const UINT styles[] = {DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS,
                         DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS,
                         DT_RIGHT | DT_BOTTOM | DT_END_ELLIPSIS,
                         DT_LEFT | DT_BOTTOM | DT_END_ELLIPSIS,
                         DT_TOP | DT_END_ELLIPSIS | DT_NOCLIP,
                         DT_LEFT | DT_PATH_ELLIPSIS,
                         DT_LEFT | DT_WORD_ELLIPSIS,
                         DT_LEFT};
  // The 14-pixel default font and a 26-pixel one, each measured while the DC holds its own.
  ASSERT_NE(host.AddFont(FakePaintHost::kFace, 26, false, false, false), nullptr);
  for (bool layered : {false, true}) {
    host.layered = layered;
    for (int font : {0, 1}) {
      for (const char16_t* text : texts) {
        for (UINT style : styles) {
          // The widths go down to 9 pixels, so the shortening styles meet different amounts of
          // text that does not fit.
          for (LONG width : {200, 61, 30, 9}) {
            // Both surfaces and the line below are new for each case, so neither pixels nor a
            // measurement kept from another case can hide a difference.
            Surface expect(210, 40, kWhite), got(210, 40, kWhite);
            RECT a = {2, 1, 2 + width, 39}, b = a;
            CGdiRenderer::DrawText(expect.dc(), &host, a, text, 0xFF102030, ThemeFontValue(font),
                                   style | DT_SINGLELINE);
            GdiTextLine line;
            line.Draw(got.dc(), &host, b, text, 0xFF102030, ThemeFontValue(font),
                      style | DT_SINGLELINE);
            for (int y = 0; y < 40; ++y) {
              for (int x = 0; x < 210; ++x) {
                // The full 32-bit value is compared, alpha included, over the whole surface and
                // not just inside the text rectangle.
                ASSERT_EQ(got.At(x, y), expect.At(x, y))
                    << "layered " << layered << " font " << font << " style " << style << " width "
                    << width << " at " << x << "," << y;
              }
            }
          }
        }
      }
    }
  }
  host.layered = false;
  Surface s(210, 24, kWhite);
  GdiTextLine line;
  const UINT style = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  // The line outlives the loop and the rectangle is rebuilt each time, so text, width and style
  // stay the same and three draws cost one measurement.
  for (int i = 0; i < 3; ++i) {
    RECT rc = {0, 0, 50, 24};
    line.Draw(s.dc(), &host, rc, u"Hello World label", 0xFF000000, ThemeFontValue(0), style);
  }
  EXPECT_EQ(line.measures(), 1);
  RECT wider = {0, 0, 80, 24};
  line.Draw(s.dc(), &host, wider, u"Hello World label", 0xFF000000, ThemeFontValue(0), style);
  RECT same = wider;
  line.Draw(s.dc(), &host, same, u"Hello World", 0xFF000000, ThemeFontValue(0), style);
  // The wider rectangle caused the second measurement and the shorter text the third.
  EXPECT_EQ(line.measures(), 3);
}

TEST(RestoreAlphaColor, OpaqueWhereGdiWroteColour) {
  // Three pixels in B, G, R, A byte order: all zero, blue 1 with alpha 0, and red 9 with alpha 7.
  // Any colour makes the pixel opaque, replacing the 7 as well; the all-zero pixel keeps alpha 0.
  BYTE px[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 9, 7};
  CGdiRenderer::RestoreAlphaColor(px, 3, 1);
  EXPECT_EQ(px[3], 0);
  EXPECT_EQ(px[7], 255);
  EXPECT_EQ(px[11], 255);
}

TEST_F(GdiText, BoldEscapesAndPlainRunsMeasure) {
  Surface s(10, 10);
  HFONT regular = host.GetDefaultFontInfo()->font;
  // "{b}" makes a bold variant of the default font and draws World in it.
  const RECT bold = Measure(host, s.dc(), u"Hello {b}World{/b}", DT_SINGLELINE);
  ASSERT_EQ(host.fonts_added, 2);
  // The flags after the size stand for bold, underline and italic, in that order.
  HFONT bold_font = host.FindFont(FakePaintHost::kFace, 14, true, false, false);
  ASSERT_NE(bold_font, nullptr);
  // Each run is measured in its own font and the widths add up; the blank before the tag still
  // belongs to the regular font.
  EXPECT_EQ(bold.right, Extent(s.dc(), regular, u"Hello ") + Extent(s.dc(), bold_font, u"World"));
  // The escapes draw the braces; each character and blank is its own run.
  EXPECT_EQ(Measure(host, s.dc(), u"a <{> b", DT_SINGLELINE).right,
            Extent(s.dc(), regular, u"a { b"));
  EXPECT_EQ(Measure(host, s.dc(), u"{<}x{>}", DT_SINGLELINE).right,
            Extent(s.dc(), regular, u"<x>"));
  // A '<' that starts no tag is text.
  EXPECT_EQ(Measure(host, s.dc(), u"1<2", DT_SINGLELINE).right, Extent(s.dc(), regular, u"1<2"));
}

TEST_F(GdiText, ColourTagDrawsItsRunInItsColour) {
  Surface s(120, 20, kWhite);
  RECT rc = {0, 0, 120, 20};
  int links = 0;
  CGdiRenderer::DrawHtmlText(s.dc(), &host, rc, u"<c #FF0000>red</c> plain", 0xFF0000FF, nullptr,
                             nullptr, links, DT_SINGLELINE);
  // The red run starts at 0, so its width is where the default blue begins. Each colour must be
  // found on its own side and be absent from the other.
  const int split = Extent(s.dc(), host.GetDefaultFontInfo()->font, u"red");
  EXPECT_GT(CountColour(s, 0, split, 20, 0xFF0000), 5);
  EXPECT_EQ(CountColour(s, 0, split, 20, 0x0000FF), 0);
  EXPECT_GT(CountColour(s, split, 120, 20, 0x0000FF), 5);
  EXPECT_EQ(CountColour(s, split, 120, 20, 0xFF0000), 0);
}

TEST_F(GdiText, WordBreakEndsTheRunAtTheLastBreakPoint) {
  Surface s(10, 10);
  HFONT f = host.GetDefaultFontInfo()->font;
  const int width = Extent(s.dc(), f, u"abcde,fghi");  // the j does not fit
  const RECT broken = Measure(host, s.dc(), u"abcde,fghij", DT_WORDBREAK, {0, 0, width, 100});
  // The comma is the last break point, so the first line ends right after it although "fghi" would
  // still fit, and "fghij" moves to a second line.
  EXPECT_EQ(broken.right, Extent(s.dc(), f, u"abcde,"));
  EXPECT_EQ(broken.bottom, 2 * LineHeight());
  const RECT cut = Measure(host, s.dc(), u"abcde,fghij", 0, {0, 0, width, 100});
  // Without DT_WORDBREAK the comma has no effect: the line is filled up to the last character that
  // fits.
  EXPECT_EQ(cut.right, width);
  // A word without a break point is cut where it overflows, even with word breaking.
  const int narrow = Extent(s.dc(), f, u"ab cd");
  EXPECT_EQ(Measure(host, s.dc(), u"ab cdef", DT_WORDBREAK, {0, 0, narrow, 100}).right, narrow);
}

TEST_F(GdiText, LineHeightsSpacingAndMeasuredBottom) {
  Surface s(10, 10);
  EXPECT_EQ(Measure(host, s.dc(), u"one\ntwo", 0).bottom, 2 * LineHeight());
  EXPECT_EQ(Measure(host, s.dc(), u"one{n}two", 0).bottom, 2 * LineHeight());
  // DT_SINGLELINE keeps {n} from opening a second line.
  EXPECT_EQ(Measure(host, s.dc(), u"one{n}two", DT_SINGLELINE).bottom, LineHeight());
  const RECT spaced = Measure(host, s.dc(), u"<y 10>Hello <b>World</b>", 0);
  const TEXTMETRICW& bold =
      host.GetFontInfo(host.FindFont(FakePaintHost::kFace, 14, true, false, false))->tm;
  // The tallest font on the line sets its height and the y tag adds its pixels below: with heights
  // of 16 and 17 the bottom would be 10 + 17 = 27.
  EXPECT_EQ(spaced.bottom,
            10 + std::max(LineHeight(), int(bold.tmHeight + bold.tmExternalLeading)));
  // "x" moves the pen.
  EXPECT_EQ(Measure(host, s.dc(), u"<x 7>a", 0).right,
            7 + Extent(s.dc(), host.GetDefaultFontInfo()->font, u"a"));
}

TEST_F(GdiText, LinksAreRecordedUpToTheCapacity) {
  Surface s(200, 20, kWhite);
  const char16_t* text = u"<a t1>one</a> <a t2>two</a>";
  RECT rects[4] = {};
  CUiString targets[4];
  RECT rc = {0, 0, 200, 20};
  // The count goes in as the room in the arrays and comes back as the number of links recorded.
  // With room for one, the second link is dropped; with room for four, both are found.
  int count = 1;
  CGdiRenderer::DrawHtmlText(s.dc(), &host, rc, text, 0xFF000000, rects, targets, count, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(targets[0].ToUtf8(), "t1");
  count = 4;
  CGdiRenderer::DrawHtmlText(s.dc(), &host, rc, text, 0xFF000000, rects, targets, count, 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(targets[1].ToUtf8(), "t2");
  HFONT f = host.GetDefaultFontInfo()->font;
  EXPECT_EQ(rects[0].left, 0);
  EXPECT_EQ(rects[0].right, Extent(s.dc(), f, u"one"));
  // The blank between the links belongs to neither rectangle.
  EXPECT_EQ(rects[1].left, Extent(s.dc(), f, u"one "));
  EXPECT_EQ(rects[0].bottom, LineHeight());
  // Links are drawn in the link colour; hovering one underlines it in a font of its own.
  EXPECT_GT(CountColour(s, 0, 200, 20, 0x0000FF), 5);
  const int fonts = host.fonts_added;
  // One pixel inside the second link, so the mouse is over that one and not the first. The count
  // still holds 2 from the call above, which is room enough for both.
  host.mouse = {rects[1].left + 1, 5};
  CGdiRenderer::DrawHtmlText(s.dc(), &host, rc, text, 0xFF000000, rects, targets, count, 0);
  EXPECT_EQ(host.fonts_added, fonts + 1);
  EXPECT_NE(host.FindFont(FakePaintHost::kFace, 14, false, true, false), nullptr);
}

TEST_F(GdiText, LinkSpanningLinesGetsARectangleOnEach) {
  Surface s(10, 10);
  HFONT f = host.GetDefaultFontInfo()->font;
  // The width ends after "go to ", so the link starts on the first line with "to" and continues on
  // the second with "here".
  const int width = Extent(s.dc(), f, u"go to ");
  RECT rects[4] = {};
  CUiString targets[4];
  RECT rc = {0, 0, width, 100};
  int count = 4;
  // Link rectangles are recorded while measuring too, so nothing has to be drawn to get them.
  CGdiRenderer::DrawHtmlText(s.dc(), &host, rc, u"go <a t>to here</a>", 0xFF000000, rects, targets,
                             count, DT_CALCRECT);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(targets[0].ToUtf8(), "t");
  // Both pieces carry the same target, so a hit on either line leads to the same place.
  EXPECT_EQ(targets[1].ToUtf8(), "t");
  EXPECT_EQ(rects[0].top, 0);
  EXPECT_EQ(rects[1].top, LineHeight());
  EXPECT_EQ(rects[1].left, 0);
  EXPECT_EQ(rects[1].bottom, 2 * LineHeight());
}

TEST_F(GdiText, InlineImageDrawsItsFrame) {
  TestFileReader files;
  // Four 10 x 10 frames: red, green, blue, black.
  std::vector<uint32_t> px(40 * 10);
  // These are in Png's 0xRRGGBBAA order, while Surface::At returns 0xAARRGGBB. The digits
  // 0xFF0000FF therefore mean red here and blue in the check below.
  const uint32_t frames[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x000000FF};
  for (int y = 0; y < 10; ++y) {
    // Ten columns to a frame: x of 0 to 9 takes the first colour, 30 to 39 the last.
    for (int x = 0; x < 40; ++x) px[y * 40 + x] = frames[x / 10];
  }
  files.Add(u"icon.png", Png(40, 10, px));
  Surface s(60, 30, kWhite);
  RECT rc = {0, 0, 60, 30};
  int links = 0;
  // Asks for frame 2 of 4, counted from zero, which is the blue one.
  CGdiRenderer::DrawHtmlText(s.dc(), &host, rc, u"<i icon.png 4 2>", 0xFF000000, nullptr, nullptr,
                             links, DT_SINGLELINE);
  // The image is centred in the taller text line.
  const int top = (LineHeight() - 10) / 2;
  EXPECT_EQ(s.At(5, top + 5), 0xFF0000FFu);
  // The frame is 10 pixels wide, so x = 10 is the first column past it and shows that the
  // neighbouring frame does not spill over.
  EXPECT_EQ(s.At(10, top + 5), kWhite);
  EXPECT_EQ(Measure(host, s.dc(), u"<i icon.png 4 2>", 0).right, 10);
  // Split in two, the same 40-pixel image has frames 20 wide. An image that can't be loaded, as in
  // the last check, takes no width at all.
  EXPECT_EQ(Measure(host, s.dc(), u"<i file='icon.png' 2 1>", 0).right, 20);
  EXPECT_EQ(Measure(host, s.dc(), u"<i missing.png>a", 0).right,
            Extent(s.dc(), host.GetDefaultFontInfo()->font, u"a"));
}

TEST_F(GdiText, SingleLineCentringMovesTheText) {
  Surface s(200, 20, kWhite);
  RECT rc = {0, 0, 200, 20};
  int links = 0;
  CGdiRenderer::DrawHtmlText(s.dc(), &host, rc, u"Hi", 0xFF000000, nullptr, nullptr, links,
                             DT_SINGLELINE | DT_CENTER);
  const int w = Extent(s.dc(), host.GetDefaultFontInfo()->font, u"Hi");
  // The call moves the rectangle to where the text starts: a text 15 wide would give (200 - 15) /
  // 2 = 92.
  EXPECT_EQ(rc.left, (200 - w) / 2);
  EXPECT_EQ(CountColour(s, 0, rc.left, 20, 0), 0);
  EXPECT_GT(CountColour(s, rc.left, rc.left + w, 20, 0), 5);
}

TEST_F(GdiText, EllipsisRoundBackgroundAndVerticalCentring) {
  Surface s(200, 100, kWhite);
  HFONT f = host.GetDefaultFontInfo()->font;
  // At the line start the overflowing character stays, then two more go for the dots.
  const int width = Extent(s.dc(), f, u"abcdef");
  // Six characters fit. The run first takes in g, the one that overflows, then gives up g and f,
  // which leaves "abcde".
  EXPECT_EQ(
      Measure(host, s.dc(), u"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, {0, 0, width, 100})
          .right,
      Extent(s.dc(), f, u"abcde"));
  // The dots are drawn right after the kept run.
  RECT rc = {0, 0, width + 40, 100};
  const int kept =
      Measure(host, s.dc(), u"abcdefghijklmnop", DT_SINGLELINE | DT_END_ELLIPSIS, rc).right;
  int links = 0;
  CGdiRenderer::DrawHtmlText(s.dc(), &host, rc, u"abcdefghijklmnop", 0xFF000000, nullptr, nullptr,
                             links, DT_SINGLELINE | DT_END_ELLIPSIS);
  // Whatever is dark between the kept run and the right edge can only be the dots, and none of it
  // may pass that edge.
  EXPECT_GT(CountColour(s, kept, rc.right, LineHeight(), 0), 0);
  EXPECT_EQ(CountColour(s, rc.right, 200, 100, 0), 0);

  // A round background is filled in the selection colour behind one run, blanks included.
  Surface r(200, 30, kWhite);
  rc = {0, 0, 200, 30};
  CGdiRenderer::DrawHtmlText(r.dc(), &host, rc, u"<R 8,8>ab cd</R>", 0xFF000000, nullptr, nullptr,
                             links, DT_SINGLELINE);
  EXPECT_GT(CountColour(r, 0, 200, 30, 0xBAE4FF), 20);
  EXPECT_EQ(r.At(0, 0), kWhite);  // cut by the rounded corner
  // One pixel of slack past the text, then no background may be left.
  EXPECT_EQ(CountColour(r, Extent(r.dc(), f, u"ab cd") + 1, 200, 30, 0xBAE4FF), 0);

  rc = {0, 0, 200, 100};
  Surface v(200, 100, kWhite);
  CGdiRenderer::DrawHtmlText(v.dc(), &host, rc, u"Hi", 0xFF000000, nullptr, nullptr, links,
                             DT_SINGLELINE | DT_VCENTER);
  // With a line height of 16 the text would start at (100 - 16) / 2 = 42, and nothing dark may lie
  // above that.
  EXPECT_EQ(rc.top, (100 - LineHeight()) / 2);
  EXPECT_EQ(CountColour(v, 0, 200, rc.top, 0), 0);
}

// Whatever paints after the text meets the clip that was there before it: a round clip
// keeps its corners, and no clip stays no clip.
TEST_F(GdiText, TheClipComesBackAsItWas) {
  Surface s(60, 40, kWhite);
  HRGN round = CreateRoundRectRgn(0, 0, 61, 41, 20, 20);
  // SelectClipRgn works on a copy of the region, so the original can be deleted at once.
  SelectClipRgn(s.dc(), round);
  DeleteObject(round);
  RECT rc = {10, 10, 50, 30};
  int links = 0;
  CGdiRenderer::DrawHtmlText(s.dc(), &host, rc, u"Hi", 0xFF000000, nullptr, nullptr, links, 0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT all = {0, 0, 60, 40};
  // The fill covers the whole surface, so only the clip can keep a pixel white. It would stay
  // inside the text rectangle if the text's own clip were left in place.
  FillRect(s.dc(), &all, red);
  EXPECT_EQ(s.At(0, 0), kWhite);  // cut by the corner
  EXPECT_EQ(s.At(59, 39), kWhite);
  EXPECT_EQ(s.At(30, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(s.At(1, 20) & 0xFFFFFF, 0xFF0000u);

  Surface t(60, 40, kWhite);
  CGdiRenderer::DrawHtmlText(t.dc(), &host, rc, u"Hi", 0xFF000000, nullptr, nullptr, links, 0);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 0 only when the DC has no clip at all, so even a leftover clip as large as
  // the surface would fail here. It needs an existing region to write to.
  EXPECT_EQ(GetClipRgn(t.dc(), probe), 0);
  DeleteObject(probe);
  FillRect(t.dc(), &all, red);
  EXPECT_EQ(t.At(0, 0) & 0xFFFFFF, 0xFF0000u);
  DeleteObject(red);
}

// Line spacings far past any screen stop at 65,536 pixels, and the lines they open still
// add up without wrapping round.
TEST_F(GdiText, HugeSpacingsSaturate) {
  Surface s(10, 10);
  std::u16string text;
  // Two spacings of 2,000,000,000 already exceed the largest 32-bit int. Capped at 65,536 each,
  // the 40 lines add up to 2,621,440 plus their text heights; the last newline opens no further
  // line.
  for (int i = 0; i < 40; ++i) text += u"<y 2000000000>a\n";
  EXPECT_EQ(Measure(host, s.dc(), text.c_str(), 0).bottom, 40 * (65536 + LineHeight()));
}

TEST_F(GdiText, LeavingItalicMovesByHalfTheBlanksCWidth) {
  Surface s(10, 10);
  const RECT rc = Measure(host, s.dc(), u"<i>f</i>x", DT_SINGLELINE);
  HFONT italic = host.FindFont(FakePaintHost::kFace, 14, false, false, true);
  ASSERT_NE(italic, nullptr);
  SelectObject(s.dc(), italic);
  ABC abc = {};
  ASSERT_TRUE(GetCharABCWidthsW(s.dc(), u' ', u' ', &abc));
  SelectObject(s.dc(), GetStockObject(SYSTEM_FONT));
  // The halving is integer division, which rounds toward zero: a blank with a C width of -3 would
  // move the x by -1.
  EXPECT_EQ(rc.right, Extent(s.dc(), italic, u"f") + abc.abcC / 2 +
                          Extent(s.dc(), host.GetDefaultFontInfo()->font, u"x"));
}

}  // namespace
}  // namespace UiLib
