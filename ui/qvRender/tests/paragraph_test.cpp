/*
 * Checks text layout from builder to pixels: line breaking, metrics, hit testing, run visiting,
 * placeholders and colour emoji. Most tests follow one path: Build makes a paragraph from a
 * string, layout gives it a width, and the getters, or Lines for the broken text, are compared
 * with arithmetic in columns of the fixed-pitch font. Layout has to come before the getters, which
 * answer zeros until then. getLineMetrics adds to the vector it is given, so a vector used again
 * must be cleared first. The fonts named below must be installed, since the expected widths come
 * from their advances.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/pixel_probe.h"
#include "ui/qvRender/canvas.h"
#include "ui/qvRender/detail/paragraph_layout.h"
#include "ui/qvRender/paragraph_builder.h"

namespace qvr {
namespace {

// Pinned fonts: fonts-dejavu-core's fixed-pitch face, fonts-wqy-microhei for ideographs.
constexpr char kMono[] = "DejaVu Sans Mono";
constexpr char kCjk[] = "WenQuanYi Micro Hei";
constexpr float kSize = 20;
// 20 * 1233 / 2048 is about 12.04 pixels. Widths below are multiples of this, so 5 * kColumn holds
// exactly five Latin characters; another font or size would break the expected line breaks.
constexpr float kColumn = kSize * 1233 / 2048;  // the mono face's advance

// Lives at namespace scope because the builder takes the list by address; tests that protect
// nothing can share it for the whole run.
const std::vector<std::pair<int, int>> kNoRanges;

// The mono face comes first so that Latin text keeps to the column arithmetic; ideographs, which
// it lacks, fall through to the second family.
TextStyle Mono() {
  TextStyle t;
  t.fontFamilies = {kMono, kCjk};
  t.fontSize = kSize;
  t.color = 0xFF000000;
  return t;
}

// The style is both the paragraph's own and the pushed one, so a textStyle already set in ps is
// overwritten. A range list written inside the call is destroyed when that statement ends, before
// layout runs, so the tests rely on the paragraph not reading it later. The text is handed over as
// a C string and would end at a zero byte.
TextParagraph::Ptr Build(const std::string& text, ParagraphStyle ps = {},
                         const std::vector<std::pair<int, int>>& ranges = kNoRanges,
                         TextStyle style = Mono()) {
  ps.textStyle = style;
  auto b = TextParagraphBuilder::Make(ps, &ranges);
  b->pushStyle(style);
  b->addText(text.c_str());
  return b->build();
}

// The text of each line, by the UTF-8 ranges of the line metrics.
std::vector<std::string> Lines(const TextParagraph::Ptr& p, const std::string& text) {
  // Must start empty, because getLineMetrics appends. The ranges are half open and in bytes: for
  // "ab\ncd" the first line is 0 to 2 and the second starts at 3, so the newline shows up in
  // neither string.
  std::vector<LineMetrics> m;
  p->getLineMetrics(m);
  std::vector<std::string> out;
  for (const LineMetrics& l : m)
    out.push_back(text.substr(l.startIndex, l.endIndex - l.startIndex));
  return out;
}

// Pins the values a default style turns into. The paragraph's height multiplier is 1 while the
// text style's is 0 with its override off, and a line limit of 4294967295, the largest 32-bit
// value, stands for no limit.
TEST(ParagraphStyle, DefaultsTranslate) {
  const ParagraphStyle ps;
  const detail::LayoutParagraphStyle l = detail::ToLayoutStyle(ps);
  EXPECT_EQ(l.textAlign, TextAlign::kStart);
  EXPECT_EQ(l.textDirection, TextDirection::kLtr);
  EXPECT_EQ(l.maxLines, 4294967295u);
  EXPECT_EQ(l.ellipsis, "");
  EXPECT_EQ(l.height, 1);
  EXPECT_FALSE(l.strutEnabled);
  EXPECT_TRUE(l.strutFamilies.empty());
  EXPECT_EQ(l.textStyle.fontSize, 14);
  EXPECT_EQ(l.textStyle.color, 0xFFFFFFFFu);
  EXPECT_TRUE(l.textStyle.fontFamilies.empty());
  EXPECT_EQ(l.textStyle.height, 0);
  EXPECT_FALSE(l.textStyle.heightOverride);
  EXPECT_EQ(l.textStyle.fontStyle.value(), 0x50190u);

  ParagraphStyle strut;
  strut.strut.fontFamilies = {"Anything"};
  // The strut family that was asked for does not get through: the layout style holds one fixed
  // family in its place.
  EXPECT_EQ(detail::ToLayoutStyle(strut).strutFamilies,
            std::vector<std::string>{"Microsoft YaHei UI"});
}

// The style read back is the one the layout works with, not the one pushed: locale and letter
// spacing are lost, and height counts only together with heightOverride. Size, families and
// decoration come through unchanged.
TEST(ParagraphBuilder, PeekStyleReadsBackWhatTheLayoutKeeps) {
  auto b = TextParagraphBuilder::Make(ParagraphStyle(), &kNoRanges);
  TextStyle t = Mono();
  t.locale = "zh-CN";
  t.height = 1.5f;
  t.letterSpacing = 3;
  t.decorationType = kUnderline;
  b->pushStyle(t);
  TextStyle peek = b->peekStyle();
  EXPECT_EQ(peek.locale, "");
  EXPECT_EQ(peek.height, 0);  // no override
  EXPECT_EQ(peek.letterSpacing, 0);
  EXPECT_EQ(peek.fontSize, kSize);
  EXPECT_EQ(peek.fontFamilies, t.fontFamilies);
  EXPECT_EQ(peek.decorationType, kUnderline);
  // The same 1.5 that read back as 0 above is now kept, since the flag is what makes the height
  // count.
  t.heightOverride = true;
  b->pushStyle(t);
  EXPECT_EQ(b->peekStyle().height, 1.5f);
  // Two styles were pushed, so two pops uncover the paragraph's default style with its size of 14.
  // A further pop finds nothing to remove and leaves that style in place.
  b->pop();
  b->pop();
  EXPECT_EQ(b->peekStyle().fontSize, 14);
  b->pop();  // the paragraph's own style stays
  EXPECT_EQ(b->peekStyle().fontSize, 14);
}

// Nine columns of text go into five. With word wrap the break falls after the space, giving 4 and
// 5 columns; without it the first line is filled to exactly 5 columns and the word is cut after
// "d".
TEST(Paragraph, WordWrapOnAndOff) {
  const std::string text = "abc defgh";
  auto on = Build(text);
  on->layout(5 * kColumn);
  EXPECT_EQ(Lines(on, text), (std::vector<std::string>{"abc ", "defgh"}));
  EXPECT_EQ(on->lineCount(), 2u);
  EXPECT_NEAR(on->getLongestLine(), 5 * kColumn, 1e-3);
  // The minimum width is that of the longest unbreakable word, "defgh" with 5 columns; the maximum
  // is the whole text on one line, 9 columns.
  EXPECT_NEAR(on->getMinIntrinsicWidth(), 5 * kColumn, 1e-3);
  EXPECT_NEAR(on->getMaxIntrinsicWidth(), 9 * kColumn, 1e-3);

  ParagraphStyle anywhere;
  anywhere.wordWrap = false;
  auto off = Build(text, anywhere);
  off->layout(5 * kColumn);
  EXPECT_EQ(Lines(off, text), (std::vector<std::string>{"abc d", "efgh"}));
}

TEST(Paragraph, ProtectedRangeForbidsTheBreak) {
  const std::string text = "abc def";
  auto plain = Build(text);
  plain->layout(5 * kColumn);
  EXPECT_EQ(Lines(plain, text), (std::vector<std::string>{"abc ", "def"}));
  // The pair {6, 0} shields the text up to offset 6, which takes away the break after the space at
  // offset 4. "abc de" needs 6 columns, so the first line runs over the 5-column width rather than
  // break inside the range.
  auto kept = Build(text, {}, {{6, 0}});
  kept->layout(5 * kColumn);
  const auto lines = Lines(kept, text);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0], "abc ");
  EXPECT_GE(lines[0].size(), 6u);  // no break before offset 6
  // Break-anywhere also holds off inside the range.
  ParagraphStyle anywhere;
  // Without the range this mode would cut after "abc d", at offset 5, which also lies inside it.
  anywhere.wordWrap = false;
  auto both = Build(text, anywhere, {{6, 0}});
  both->layout(5 * kColumn);
  EXPECT_GE(Lines(both, text)[0].size(), 6u);
}

// Two words need 9 columns and the width is 6, so the four words would take four lines and the
// limit of two cuts the text. "bbbb" and the two ellipsis characters fill 4 + 2 = 6 columns, so
// the word survives whole, but its trailing space does not.
TEST(Paragraph, MaxLinesEndWithTheEllipsis) {
  ParagraphStyle ps;
  ps.maxLines = 2;
  ps.ellipsis = "~~";
  const std::string text = "aaaa bbbb cccc dddd";
  auto p = Build(text, ps);
  p->layout(6 * kColumn);
  EXPECT_EQ(p->lineCount(), 2u);
  EXPECT_TRUE(p->didExceedMaxLines());
  // The last line's text and then the ellipsis run, the line within the width.
  std::vector<std::string> runs;
  // The callback runs once for a run of glyphs, not once for a line. A failed ASSERT inside the
  // lambda leaves the lambda alone, so the test goes on after it.
  p->visit([&](int line, const TextParagraph::VisitorInfo* info) {
    ASSERT_NE(info, nullptr);
    if (line == 1) runs.push_back(std::to_string(info->count));
  });
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.back(), "2");  // "~~"
  std::vector<LineMetrics> m;
  p->getLineMetrics(m);
  EXPECT_LE(m[1].width, 6 * kColumn + 1e-3);
  // The line's byte range covers source text alone: the ellipsis adds to what is drawn but has no
  // offsets in the string.
  EXPECT_EQ(text.substr(m[1].startIndex, m[1].endIndex - m[1].startIndex), "bbbb");

  ParagraphStyle unlimited;
  auto all = Build(text, unlimited);
  all->layout(6 * kColumn);
  EXPECT_EQ(all->lineCount(), 4u);
  EXPECT_FALSE(all->didExceedMaxLines());
}

TEST(Paragraph, Utf16IndexOverASurrogatePair) {
  // The literal is split because a hex escape takes in as many hex digits as follow: "\x80b" would
  // be read as one escape. The emoji is 4 bytes in UTF-8 and 2 units in UTF-16, so the byte
  // offsets 0, 1, 5 and 6 become 0, 1, 3 and 4.
  const std::string text =
      "a\xF0\x9F\x98\x80"
      "b";
  auto p = Build(text);
  EXPECT_EQ(p->utf16IndexOf(0), 0u);
  EXPECT_EQ(p->utf16IndexOf(1), 1u);
  EXPECT_EQ(p->utf16IndexOf(5), 3u);
  EXPECT_EQ(p->utf16IndexOf(6), 4u);
  // With no paragraph behind it, the wrapper answers 0 for an offset instead of failing.
  EXPECT_EQ(TextParagraphImpl_Sk(nullptr).utf16IndexOf(3), 0u);
}

TEST(Paragraph, MinimumLineMetrics) {
  auto p = Build("ab\ncd");
  p->layout(100);
  std::vector<LineMetrics> before;
  p->getLineMetrics(before);
  ASSERT_EQ(before.size(), 2u);
  // If the font's own ascent already reached 20, the minimum set below would change nothing and
  // the checks after it would prove nothing.
  ASSERT_LT(before[0].ascent, 20);
  // The strings are ascent, descent and extra leading. The ascent is written negative, upwards
  // from the baseline, but LineMetrics reports it positive, so "-20" becomes at least 20. The
  // values take effect at the next layout, hence the second call.
  EXPECT_EQ(p->setMinimumLineMetrics("ignored", {"-20", "6", "2"}), "");
  p->layout(100);
  std::vector<LineMetrics> after;
  p->getLineMetrics(after);
  for (const LineMetrics& l : after) {
    EXPECT_GE(l.ascent, 20);
    EXPECT_GE(l.descent, 6);
    // The sum is the ascent of 20, the larger of 6 and the font's own descent, and the leading of
    // 2; half a pixel is left for rounding.
    EXPECT_GE(l.height, 20 + std::max(6.0, before[0].descent) + 2 - 0.5);
  }
  // Text that is not a number counts as 0: a minimum descent of 0 changes nothing.
  auto q = Build("ab");
  // Leading blanks before a number are skipped, so the first value still reads as -30.
  q->setMinimumLineMetrics("", {"  -30", "x", "y"});
  q->layout(100);
  std::vector<LineMetrics> m;
  q->getLineMetrics(m);
  EXPECT_GE(m[0].ascent, 30);
  EXPECT_NEAR(m[0].descent, before[0].descent, 1e-4);
}

TEST(Paragraph, LineMetricsAppendWithRunStyles) {
  auto p = Build("ab\ncd");
  p->layout(100);
  // The vector starts with one default record to show that the call appends: the paragraph's two
  // lines land at indices 1 and 2, while lineNumber still counts from 0.
  std::vector<LineMetrics> m(1);
  p->getLineMetrics(m);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].ascent, DBL_MAX);  // the record that was there
  EXPECT_TRUE(m[1].hardBreak);
  // The newline sits at offset 2. endIndex stops before it, endIncludingNewline is 3, and the next
  // line starts there.
  EXPECT_EQ(m[1].endIndex, 2u);
  EXPECT_EQ(m[1].endIncludingNewline, 3u);
  EXPECT_EQ(m[2].startIndex, 3u);
  EXPECT_EQ(m[2].lineNumber, 1u);
  EXPECT_GT(m[2].baseline, m[1].baseline);
  ASSERT_EQ(m[1].lineMetrics.size(), 1u);
  const StyleMetrics& sm = m[1].lineMetrics.begin()->second;
  EXPECT_EQ(sm.textStyle->fontSize, kSize);
  // The font's own metrics measure upwards as negative, the opposite sign to the ascent in
  // LineMetrics.
  EXPECT_LT(sm.fontMetrics.fAscent, 0);
}

// Covers two states that must answer without failing: a paragraph not yet laid out, and a wrapper
// around a null paragraph. The null wrapper marks a missing hit with position -1, since 0 is a
// real position.
TEST(Paragraph, WithoutLayoutAnswersZeros) {
  auto p = Build("hello");
  EXPECT_EQ(p->getMaxWidth(), 0);
  EXPECT_EQ(p->getLongestLine(), 0);
  EXPECT_EQ(p->getHeight(), 0);
  EXPECT_EQ(p->lineCount(), 0u);
  EXPECT_FALSE(p->didExceedMaxLines());
  EXPECT_EQ(p->getMinIntrinsicWidth(), 0);
  EXPECT_EQ(p->getMaxIntrinsicWidth(), 0);
  EXPECT_EQ(p->getAlphabeticBaseline(), 0);
  EXPECT_EQ(p->getIdeographicBaseline(), 0);
  TextParagraphImpl_Sk none(nullptr);
  const PositionWithAffinity at = none.getGlyphPositionAtCoordinate(3.0f, 4.0f);
  EXPECT_EQ(at.position, -1);
  EXPECT_EQ(at.affinity, Affinity::kDownstream);
  EXPECT_EQ(none.getGlyphPositionAtCoordinate(POINT{3, 4}).position, -1);
  EXPECT_TRUE(none.getRectsForRange(0, 3, RectHeightStyle::kMax, RectWidthStyle::kTight).empty());
  EXPECT_EQ(none.getHeight(), 0);
  std::vector<LineMetrics> m;
  none.getLineMetrics(m);
  EXPECT_TRUE(m.empty());
  // A builder gives its paragraph once.
  auto b = TextParagraphBuilder::Make(ParagraphStyle(), &kNoRanges);
  EXPECT_TRUE(b->build());
  EXPECT_FALSE(b->build());
}

TEST(Paragraph, CjkBreaksBetweenIdeographs) {
  // Six ideographs and no spaces; WenQuanYi's ideographs are one em wide.
  const std::string text =
      "\xE4\xB8\xAD\xE6\x96\x87\xE6\x8E\x92\xE7\x89\x88\xE6\xB5\x8B\xE8\xAF\x95";
  auto p = Build(text);
  // Four ideographs of 20 pixels need 80, and the extra pixel keeps rounding from pushing the
  // fourth one down. An ideograph takes 3 bytes, so the first line ends at byte 12 and the last
  // two follow.
  p->layout(kSize * 4 + 1);
  const auto lines = Lines(p, text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], text.substr(0, 12));
  EXPECT_EQ(lines[1], text.substr(12));
}

TEST(Paragraph, EmojiClusterIsNeverSplit) {
  // Man, ZWJ, woman, ZWJ, girl: one grapheme of 18 bytes, then "x".
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string text = family + "x";
  ParagraphStyle anywhere;
  anywhere.wordWrap = false;
  auto p = Build(text, anywhere);
  // At a width of 1 even a single character is too wide, yet a line still takes one whole
  // grapheme. The first line is therefore the 18 bytes of the family, although breaks are allowed
  // anywhere.
  p->layout(1);  // narrower than anything
  const auto lines = Lines(p, text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], family);
  EXPECT_EQ(lines[1], "x");
}

// The space after an emoji is the text font's: as wide as the mono face's column, whether the
// emoji came from a fallback font (DejaVu Sans draws this one) or from the text's own emoji
// family (a colour font).
TEST(Paragraph, TheSpaceAfterAnEmojiIsTheTextFonts) {
  // The emoji fills bytes 0 to 3, which puts the space at offset 4 and the "x" at 5; the visitor
  // below finds both by these offsets.
  const std::string text = "\xF0\x9F\x98\x80 x";
  TextStyle with_emoji = Mono();
  with_emoji.fontFamilies = {kMono, "Segoe UI Emoji", kCjk};
  for (const TextStyle& style : {Mono(), with_emoji}) {
    SCOPED_TRACE(style.fontFamilies.size());
    auto p = Build(text, {}, kNoRanges, style);
    p->layout(1000);
    // Negative until found, so the assertions after the visit fail if either character was not
    // reported.
    float space_at = -1, x_at = -1;
    p->visit([&](int, const TextParagraph::VisitorInfo* info) {
      for (int32_t i = 0; i < info->count; ++i) {
        const uint32_t at = info->utf8Starts[i];
        // Glyph positions are relative to their run's origin. The origin has to be added before
        // comparing the space with the "x", which may lie in different runs.
        const float x = info->origin.x + info->positions[i].x;
        if (at == 4) {
          space_at = x;
          EXPECT_EQ(info->font->getTypeface()->getFamilyName(), kMono);
        }
        if (at == 5) x_at = x;
      }
    });
    ASSERT_GE(space_at, 0);
    ASSERT_GE(x_at, 0);
    EXPECT_NEAR(x_at - space_at, kColumn, 0.01);
  }
}

// Had the 2 pixels been applied, "defgh" would be wider than its five columns and the layout would
// differ. Both paragraphs must match exactly, so no tolerance is used.
TEST(Paragraph, LetterSpacingIsNotCarriedOver) {
  TextStyle spaced = Mono();
  spaced.letterSpacing = 2;
  auto a = Build("abc defgh", {}, kNoRanges, spaced), b = Build("abc defgh");
  a->layout(5 * kColumn);
  b->layout(5 * kColumn);
  EXPECT_EQ(a->getLongestLine(), b->getLongestLine());
  EXPECT_EQ(a->lineCount(), b->lineCount());
  EXPECT_EQ(a->getHeight(), b->getHeight());
}

TEST(Paragraph, HitTestAndRangeRectangles) {
  const std::string text = "abc defgh";
  auto p = Build(text);
  p->layout(5 * kColumn);
  // Line 0 "abc ", line 1 "defgh".
  EXPECT_EQ(p->getGlyphPositionAtCoordinate(kColumn * 0.4f, 1.0f).position, 0);
  const PositionWithAffinity right = p->getGlyphPositionAtCoordinate(kColumn * 1.7f, 1.0f);
  EXPECT_EQ(right.position, 2);
  EXPECT_EQ(right.affinity, Affinity::kUpstream);
  // Three quarters of the height is the middle of the second of two equal lines. That line starts
  // at offset 4, so 2.2 columns gives 4 + 2 = 6, and a point far to the right gives the end of the
  // text, 9.
  const float line2 = p->getHeight() * 0.75f;
  EXPECT_EQ(p->getGlyphPositionAtCoordinate(kColumn * 2.2f, line2).position, 6);
  EXPECT_EQ(p->getGlyphPositionAtCoordinate(1000.0f, line2).position, 9);
  EXPECT_EQ(p->getGlyphPositionAtCoordinate(-5, -5).position, 0);

  // The range is split at the line break: offsets 2 to 4 are columns 2 to 4 of the first line, and
  // offsets 4 to 7 are columns 0 to 3 of the second. With kMax the boxes take the full line height
  // and so meet without a gap.
  auto boxes = p->getRectsForRange(2, 7, RectHeightStyle::kMax, RectWidthStyle::kTight);
  ASSERT_EQ(boxes.size(), 2u);  // "c " on the first line, "def" on the second
  EXPECT_NEAR(boxes[0].rect.left, 2 * kColumn, 1e-3);
  EXPECT_NEAR(boxes[0].rect.right, 4 * kColumn, 1e-3);
  EXPECT_NEAR(boxes[1].rect.left, 0, 1e-3);
  EXPECT_NEAR(boxes[1].rect.right, 3 * kColumn, 1e-3);
  EXPECT_EQ(boxes[0].rect.bottom, boxes[1].rect.top);
  auto tight = p->getRectsForRange(0, 1, RectHeightStyle::kTight, RectWidthStyle::kTight);
  ASSERT_EQ(tight.size(), 1u);
  EXPECT_GT(tight[0].rect.top, -1);
  EXPECT_EQ(tight[0].direction, TextDirection::kLtr);
  EXPECT_TRUE(p->getRectsForRange(3, 3, RectHeightStyle::kMax, RectWidthStyle::kTight).empty());
}

TEST(Paragraph, VisitTwoLines) {
  auto p = Build("abc defgh");
  p->layout(5 * kColumn);
  std::vector<int> lines;
  p->visit([&](int line, const TextParagraph::VisitorInfo* info) {
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->font, nullptr);
    EXPECT_EQ(info->font->getSize(), kSize);
    EXPECT_EQ(info->utf8Starts[0], line == 0 ? 0u : 4u);
    // utf8Starts holds one entry more than there are glyphs; the last is the offset where the run
    // ends. For the first line that is 4, past the trailing space, which also counts in the
    // 4-column advance.
    EXPECT_EQ(info->utf8Starts[info->count], line == 0 ? 4u : 9u);
    EXPECT_NEAR(info->advanceX, line == 0 ? 4 * kColumn : 5 * kColumn, 1e-3);
    lines.push_back(line);
  });
  EXPECT_EQ(lines, (std::vector<int>{0, 1}));
}

TEST(Paragraph, AlignmentAndHeightMultiplier) {
  ParagraphStyle right;
  right.textAlign = TextAlign::kRight;
  auto r = Build("ab", right);
  r->layout(10 * kColumn);
  std::vector<LineMetrics> m;
  r->getLineMetrics(m);
  // "ab" takes 2 of the 10 columns: aligned right it starts at 10 - 2 = 8, centred at (10 - 2) / 2
  // = 4.
  EXPECT_NEAR(m[0].left, 8 * kColumn, 1e-3);
  ParagraphStyle centre;
  centre.textAlign = TextAlign::kCenter;
  auto c = Build("ab", centre);
  c->layout(10 * kColumn);
  m.clear();
  c->getLineMetrics(m);
  EXPECT_NEAR(m[0].left, 4 * kColumn, 1e-3);

  TextStyle tall = Mono();
  tall.height = 3;
  tall.heightOverride = true;
  auto t = Build("ab", {}, kNoRanges, tall);
  t->layout(100);
  // The multiplier applies to the font size, 3 * 20 = 60, give or take a pixel of rounding. The
  // plain paragraph below uses the font's natural height, under 40.
  EXPECT_NEAR(t->getHeight(), 3 * kSize, 1);
  auto plain = Build("ab");
  plain->layout(100);
  EXPECT_LT(plain->getHeight(), 2 * kSize);
}

TEST(Paragraph, PlaceholderBox) {
  ParagraphStyle ps;
  ps.textStyle = Mono();
  auto b = TextParagraphBuilder::Make(ps, &kNoRanges);
  b->pushStyle(Mono());
  b->addText("a");
  PlaceholderStyle box;
  box.width = 30;
  box.height = 10;
  // An offset equal to the box's height puts its bottom edge on the baseline, which the check on
  // rects[0].bottom depends on.
  box.baselineOffset = 10;
  b->addPlaceholder(box);
  b->addText("b");
  auto p = b->build();
  p->layout(500);
  auto rects = p->getRectsForPlaceholders();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NEAR(rects[0].left, kColumn, 1e-3);
  EXPECT_NEAR(rects[0].width(), 30, 1e-3);
  EXPECT_NEAR(rects[0].bottom, p->getAlphabeticBaseline(), 1e-3);
  EXPECT_NEAR(p->getMaxIntrinsicWidth(), 2 * kColumn + 30, 1e-3);
}

// Everything a layout decides, line by line and glyph by glyph.
std::string Signature(const TextParagraph::Ptr& p) {
  // Numbers are written with the stream's default six significant digits, so two layouts that
  // differ beyond that still compare equal. Any value left out of this string is not compared by
  // the relayout test.
  std::ostringstream out;
  out << p->getHeight() << ' ' << p->getLongestLine() << ' ' << p->getMinIntrinsicWidth() << ' '
      << p->getMaxIntrinsicWidth() << ' ' << p->didExceedMaxLines() << '\n';
  std::vector<LineMetrics> m;
  p->getLineMetrics(m);
  for (const LineMetrics& l : m) {
    out << l.startIndex << '-' << l.endIndex << '/' << l.endExcludingWhitespace << '/'
        << l.endIncludingNewline << (l.hardBreak ? 'h' : 's') << ' ' << l.width << ' ' << l.left
        << ' ' << l.baseline << ' ' << l.height << '\n';
  }
  p->visit([&](int line, const TextParagraph::VisitorInfo* info) {
    out << line << ':' << info->origin.x << ',' << info->origin.y << ' ' << info->advanceX;
    for (int i = 0; i < info->count; ++i) {
      out << ' ' << info->glyphs[i] << '@' << info->positions[i].x << ',' << info->positions[i].y
          << '/' << info->utf8Starts[i];
    }
    out << '\n';
  });
  for (const Rect& r : p->getRectsForPlaceholders()) out << r.left << ',' << r.top << '\n';
  return out.str();
}

// A paragraph may keep results from one layout to speed up the next; this shows that none of them
// leak into the outcome. One paragraph is laid out again and again while a new one is built for
// each width, and their signatures must agree.
TEST(Paragraph, RelayoutAtOtherWidthsEqualsAFreshLayout) {
  // Several runs of three fonts and both directions, hard breaks, an empty line and a box.
  std::string text;
  for (int i = 0; i < 12; ++i) {
    text +=
        "word wrap \xE6\x8B\xBC\xE9\x9F\xB3\xE8\xBE\x93\xE5\x85\xA5\xEF\xBC\x8C "
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85 12 long_unbroken_word";
    // Copies 3, 7 and 11 end in two newlines, which makes a hard break followed by an empty line;
    // the others end in two spaces and run on.
    text += i % 4 == 3 ? "\n\n" : "  ";
  }
  ParagraphStyle plain, justified, rtl, anywhere;
  justified.textAlign = TextAlign::kJustify;
  justified.maxLines = 9;
  justified.ellipsis = "...";
  rtl.textDirection = TextDirection::kRtl;
  rtl.textAlign = TextAlign::kCenter;
  anywhere.wordWrap = false;
  const std::vector<std::pair<int, int>> guarded = {{40, 4}};
  const struct {
    const char* name;
    ParagraphStyle style;
    const std::vector<std::pair<int, int>>* ranges;
  } cases[] = {{"plain", plain, &kNoRanges},
               {"justified, cut to nine lines", justified, &kNoRanges},
               {"right to left", rtl, &kNoRanges},
               {"break anywhere, a protected range", anywhere, &guarded}};
  // Runs from a width where nothing fits to one where only hard breaks end a line.
  const float widths[] = {0, 3 * kColumn, 7.5f * kColumn, 23 * kColumn, 61 * kColumn, FLT_MAX};
  for (const auto& c : cases) {
    auto make = [&] {
      ParagraphStyle ps = c.style;
      ps.textStyle = Mono();
      auto b = TextParagraphBuilder::Make(ps, c.ranges);
      b->pushStyle(Mono());
      b->addText(text.c_str());
      PlaceholderStyle box;
      box.width = 2 * kColumn;
      box.height = 10;
      b->addPlaceholder(box);
      b->addText(" end");
      return b->build();
    };
    auto reused = make();
    // Wider and narrower in turn, so every width follows a layout of another.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < std::size(widths); ++i) {
        const float w = widths[pass == 0 ? i : std::size(widths) - 1 - i];
        auto fresh = make();
        fresh->layout(w);
        reused->layout(w);
        EXPECT_EQ(Signature(reused), Signature(fresh)) << c.name << " at " << w;
      }
    }
  }
}

TEST(Paragraph, EmojiDrawInColour) {
  // The engine's emoji family reaches fonts-noto-color-emoji; black text, so every colour
  // on the canvas comes from the glyphs.
  TextStyle style;
  style.fontFamilies = {kCjk, "Segoe UI Emoji"};
  style.fontSize = 32;
  style.color = 0xFF000000;
  // The font draws families as grey figures on a light tile: far from the text's black,
  // but not saturated.
  const struct {
    const char* name;
    std::string text;
    bool saturated;
  } cases[] = {
      {"face", "\xF0\x9F\x98\x80", true},
      {"thumb", "\xF0\x9F\x91\x8D", true},
      {"thumb, medium skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true},
      {"flag of China", "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3", true},
      {"rainbow flag", "\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88", true},
      {"family of a man, a woman and a girl",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", false},
  };
  const int w = 64, h = 56;
  // Indexed like cases: the last check compares entry 1, the plain thumb, with entry 2, the toned
  // one, so the order of the table matters.
  double meanRed[std::size(cases)] = {};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    auto p = Build(c.text, {}, kNoRanges, style);
    p->layout(200);
    // One glyph of the colour font: the sequence is one picture, not its pieces.
    int glyphs = 0;
    p->visit([&](int, const TextParagraph::VisitorInfo* info) {
      glyphs += info->count;
      EXPECT_EQ(info->font->getTypeface()->getFamilyName(), "Noto Color Emoji") << c.name;
    });
    EXPECT_EQ(glyphs, 1) << c.name;
    // Starts fully transparent, so alpha alone tells the emoji's pixels from the background.
    std::vector<uint32_t> px(size_t(w) * h, 0);
    auto canvas = Canvas::MakeRasterDirect({w, h, kBGRA_8888_ColorType, kPremul_AlphaType},
                                           px.data(), size_t(w) * 4);
    p->paint(canvas.get(), 4, 4);
    // Opaque pixels: those far from the text's black, those far from grey, and their mean red.
    int inked = 0, own = 0, saturated = 0;
    double red = 0;
    for (uint32_t v : px) {
      const int a = int(v >> 24), r = int(v >> 16 & 255), g = int(v >> 8 & 255), b = int(v & 255);
      // Skips the soft edges, whose premultiplied channels are darkened by their low alpha and
      // would blur the colour counts.
      if (a < 200) continue;
      ++inked;
      red += r;
      own += std::max({r, g, b}) > 100;
      saturated += std::max({r, g, b}) - std::min({r, g, b}) > 60;
    }
    EXPECT_GT(inked, 300) << c.name;
    EXPECT_GT(own, inked / 4) << c.name;
    if (c.saturated) {
      EXPECT_GT(saturated, inked / 4) << c.name;
    }
    meanRed[i] = inked ? red / inked : 0;
    // HasFailure looks at the whole test so far, so after one emoji fails the later ones write
    // their pictures too.
    if (HasFailure()) {
      const auto file = std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" /
                        ("paragraph_emoji_" + std::to_string(i) + ".png");
      std::filesystem::create_directories(file.parent_path());
      pavoke::testing::WritePng({px.data(), w, h, size_t(w) * 4}, file);
    }
  }
  // The skin tone changes the picture: the yellow thumb is far redder than the brown one.
  EXPECT_GT(meanRed[1] - meanRed[2], 40);
}

}  // namespace
}  // namespace qvr
