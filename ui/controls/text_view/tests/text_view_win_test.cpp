/*
 * Checks CTextViewUI from attribute parsing to layout, link detection, ellipsis handling,
 * accessibility, notifications and size estimates. A typical test sets attributes and text, runs
 * LayoutForWidth or LayoutInRect, then reads the pieces, origins and paragraph the view built.
 * Link regions and the non-selectable region need a further ResolveBox call after the layout. The
 * layout level ties the steps together: 4 means laid out, and a change lowers it to the stage from
 * which work must be redone. Geometry tests use a fixed-pitch font, so expected widths are
 * multiples of kColumn, about 12.04 pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/testing/control_test_support.h"
#include "ui/controls/text_view/text_view.h"
#include "ui/qvRender/log_print.h"

namespace UiLib {
namespace {

using testing::FakePaintManager;
using testing::OneFontHost;

// DejaVu Sans Mono at 20 pixels: every character one column wide.
constexpr float kColumn = 20.0f * 1233 / 2048;

class TextViewTest : public ::testing::Test {
 protected:
  // The DPI object is a process-wide singleton, so it is set before each test. At 96 DPI one dp
  // equals one pixel, which the padding and size expectations rely on.
  void SetUp() override { CDPI::GetInstance()->InitWithScreenDpi(96, 96); }

  // A view in the pinned fixed-pitch font.
  static void Mono(CTextViewUI* view) {
    // Only the first family is replaced; the emoji family stays second. Both the face and the 20px
    // size must match the constants behind kColumn, or the computed widths no longer hold.
    view->SetAttribute(u"typeface", u"DejaVu Sans Mono");
    view->SetAttribute(u"textsize", u"20px");
  }
};

class RecordingSink : public qvr::LogSink {
 public:
  void write(int level, const char*, unsigned, const char* function, const char* tag,
             const char* message) override {
    // Joins level, tag, function and message with single spaces, putting the tag before the
    // function unlike the parameter order. The two unnamed parameters are left out, so expected
    // lines do not depend on them.
    lines.push_back(std::to_string(level) + " " + tag + " " + function + " " + message);
  }
  std::vector<std::string> lines;
};

TEST_F(TextViewTest, Defaults) {
  CTextViewUI view;
  EXPECT_STREQ(reinterpret_cast<const char*>(view.GetClass()),
               reinterpret_cast<const char*>(u"CTextViewUI"));
  EXPECT_EQ(view.GetInterface(u"CTextViewUI"), &view);
  EXPECT_EQ(view.GetInterface(u"TextView"), nullptr);
  EXPECT_TRUE(view.SupportsCanvasDraw());
  // Both flag bits depend on the enabled and keyboard-enabled states: 3 with the defaults, 0 once
  // the two are switched off.
  EXPECT_EQ(view.GetControlFlags(), 3u);
  view.SetEnabled(false);
  view.SetKeyboardEnabled(false);
  EXPECT_EQ(view.GetControlFlags(), 0u);

  EXPECT_EQ(view.default_style_.size, 14.0f);
  EXPECT_EQ(view.default_style_.color, 0xFF000000u);
  EXPECT_EQ(view.default_style_.families,
            (std::vector<std::u16string>{u"Microsoft YaHei UI", u"Segoe UI Emoji"}));
  // The low 16 bits hold the weight: 0x190 is 400. The attribute cases below show 0x2BC for weight
  // 700 and an extra 0x1000000 for italic.
  EXPECT_EQ(view.default_style_.font_style, 0x50190u);
  EXPECT_EQ(view.default_style_.decoration_mode, 1);
  EXPECT_EQ(view.GetEllipsisText(), u"...");
  // The default is the largest 32-bit count, while maxline "-1" yields the largest 64-bit count.
  // The two values differ, so code must not test for just one of them as "no limit".
  EXPECT_EQ(view.GetMaxLines(), 4294967295u);
  EXPECT_EQ(view.GetTextAlign(), CTextViewUI::kAlignStart);
  EXPECT_EQ(view.vertical_align_, CTextViewUI::kVAlignTop);
  EXPECT_TRUE(view.IsAutoWrap() && view.IsWordBreak());
  EXPECT_TRUE(view.IsDetectUrl() && view.IsDetectTag() && view.IsDetectEmotion());
  EXPECT_FALSE(view.IsSelectable() || view.IsSingleSelectable());
  EXPECT_EQ(view.GetEstimateMode(), 1);
  EXPECT_EQ(view.GetBackgroundMode(), 0);
  EXPECT_EQ(view.layout_level_, 0);
  // The largest 32-bit int stands for "nothing is cut"; a cut last line replaces it with a
  // character index.
  EXPECT_EQ(view.GetVisibleEnd(), 2147483647);
}

TEST_F(TextViewTest, AttributeTable) {
  // Steps run in the order given, because some results depend on it. Bold and italic each replace
  // the whole font style, so the later one wins, while an unknown vtextalign such as "middle"
  // leaves the earlier "bottom" in place.
  struct Step {
    const char16_t* name;
    const char16_t* value;
  };
  struct Case {
    std::vector<Step> steps;
    // Receives the view after the last step and makes its own expectations, so one case can check
    // several fields.
    std::function<void(const CTextViewUI&)> check;
    const char* what;
  } const cases[] = {
      {{{u"bold", u"true"}, {u"italic", u"true"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.default_style_.font_style, 0x1050190u); },
       "bold then italic: weight 400 italic"},
      {{{u"italic", u"true"}, {u"bold", u"true"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.default_style_.font_style, 0x502BCu); },
       "italic then bold: weight 700 upright"},
      {{{u"bold", u"TRUE"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.default_style_.font_style, 0x50190u); },
       "booleans are exact"},
      {{{u"maxline", u"-1"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetMaxLines(), 18446744073709551615u); },
       "maxline -1 is the largest count"},
      {{{u"maxline", u"3"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetMaxLines(), 3u); },
       "maxline"},
      {{{u"maxline", u"99999999999"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetMaxLines(), 2147483647u); },
       "maxline saturates as a 32-bit long"},
      {{{u"endellipsis", u"yes"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetEllipsisText(), u""); },
       "endellipsis other than true removes it"},
      {{{u"endellipsis", u"yes"}, {u"endellipsis", u"true"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetEllipsisText(), u"..."); },
       "endellipsis true"},
      {{{u"TEXT", u"hello"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetText(), u"hello"); },
       "TEXT in any case"},
      {{{u"Selectable", u"true"}},
       [](const CTextViewUI& v) { EXPECT_FALSE(v.IsSelectable()); },
       "Selectable is not the view's key"},
      {{{u"selectable", u"true"}},
       [](const CTextViewUI& v) { EXPECT_TRUE(v.IsSelectable()); },
       "selectable"},
      {{{u"textalign", u"Center"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetTextAlign(), CTextViewUI::kAlignStart); },
       "an invalid textalign is ignored"},
      {{{u"TextAlign", u"center"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetTextAlign(), CTextViewUI::kAlignCenter); },
       "textalign key in any case"},
      {{{u"vtextalign", u"bottom"}, {u"vtextalign", u"middle"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.vertical_align_, CTextViewUI::kVAlignBottom); },
       "vtextalign"},
      {{{u"AUTOWRAP", u"FALSE"}},
       [](const CTextViewUI& v) { EXPECT_FALSE(v.IsAutoWrap()); },
       "autowrap any case"},
      {{{u"autowrap", u"True"}},
       [](const CTextViewUI& v) { EXPECT_TRUE(v.IsAutoWrap()); },
       "autowrap value any case"},
      {{{u"textpadding", u"1,2,3px,4dp"}},
       [](const CTextViewUI& v) {
         // The four values are read as left, top, right, bottom. A bare number, px and dp may be
         // mixed in one list, and they agree here only because SetUp fixed the DPI at 96.
         const RECT p = v.GetTextPadding();
         EXPECT_EQ(p.left, 1);
         EXPECT_EQ(p.top, 2);
         EXPECT_EQ(p.right, 3);
         EXPECT_EQ(p.bottom, 4);
       },
       "textpadding"},
      {{{u"textsize", u"20"}, {u"textcolor", u"#FF112233"}, {u"typeface", u"Mono"}},
       [](const CTextViewUI& v) {
         EXPECT_EQ(v.default_style_.size, 20.0f);
         // Colours are written alpha first. The leading # is optional: the decoration case passes
         // FF00FF00 without it.
         EXPECT_EQ(v.default_style_.color, 0xFF112233u);
         EXPECT_EQ(v.default_style_.families[0], u"Mono");
         // A typeface replaces only the first family, so the emoji fallback survives.
         EXPECT_EQ(v.default_style_.families[1], u"Segoe UI Emoji");
       },
       "size, colour, typeface"},
      {{{u"plaintext", u"true"}},
       [](const CTextViewUI& v) {
         // Plain text switches off link and tag detection but leaves emotion detection alone. The
         // next case shows the reverse: any value but true switches both back on, even after
         // detecturl was set to false.
         EXPECT_FALSE(v.IsDetectUrl() || v.IsDetectTag());
         EXPECT_TRUE(v.IsDetectEmotion());
       },
       "plaintext"},
      {{{u"detecturl", u"false"}, {u"plaintext", u"no"}},
       [](const CTextViewUI& v) { EXPECT_TRUE(v.IsDetectUrl() && v.IsDetectTag()); },
       "plaintext off turns detection on"},
      {{{u"decorationtype", u"line"},
        {u"decorationstyle", u"wavy"},
        {u"decorationmode", u"gap"},
        {u"decorationcolor", u"FF00FF00"}},
       [](const CTextViewUI& v) {
         EXPECT_EQ(v.default_style_.decoration_type, 4);
         EXPECT_EQ(v.default_style_.decoration_style, 4);
         // The default mode is 1, so 0 here shows that "gap" was really applied.
         EXPECT_EQ(v.default_style_.decoration_mode, 0);
         EXPECT_EQ(v.default_style_.decoration_color, 0xFF00FF00u);
       },
       "decoration"},
      {{{u"estimate", u"wraptext"}, {u"estimate", u"other"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetEstimateMode(), 0); },
       "estimate"},
      {{{u"backcolormode", u"textexceptpadddinground"}, {u"backcolormode", u"textround2"}},
       [](const CTextViewUI& v) { EXPECT_EQ(v.GetBackgroundMode(), 2); },
       "backcolormode"},
      {{{u"image_highquality", u"TRUE"}},
       [](const CTextViewUI& v) { EXPECT_TRUE(v.IsImageHighQuality()); },
       "image_highquality"},
      {{{u"wordbreak", u"false"}},
       [](const CTextViewUI& v) { EXPECT_FALSE(v.IsWordBreak()); },
       "wordbreak"},
  };
  for (const Case& c : cases) {
    // A new view for each case keeps attributes of one case from leaking into the next.
    CTextViewUI view;
    for (const Step& s : c.steps) view.SetAttribute(s.name, s.value);
    // The trace lasts until the end of the loop body, so it must come before the check for a
    // failure inside the lambda to name its case.
    SCOPED_TRACE(c.what);
    c.check(view);
  }
}

TEST_F(TextViewTest, FontAppliedWhenReadAndAgainAtInit) {
  // The host, manager and parent are declared before the views that point to them. Locals are
  // destroyed in reverse order, so they outlive those views.
  OneFontHost host;
  FakePaintManager manager;
  manager.gdi_host = &host;
  CTextViewUI parent_stand_in;
  CTextViewUI view;
  // The last argument tells whether this call also initialises the control. With false the manager
  // is only stored, which is enough for the font attribute to be looked up at once.
  view.SetManager(&manager, nullptr, false);  // the builder gives the manager first
  view.SetAttribute(u"font", u"0");
  EXPECT_EQ(view.default_style_.families[0], u"DejaVu Sans");
  EXPECT_EQ(view.default_style_.families[1], u"Segoe UI Emoji");
  EXPECT_EQ(view.default_style_.size, 14.0f);
  // Attributes after the font override it until the control is initialised.
  view.SetAttribute(u"typeface", u"Other");
  view.SetAttribute(u"textsize", u"30");
  EXPECT_EQ(view.default_style_.families[0], u"Other");
  // Initialisation applies the remembered font again and overwrites the typeface and text size set
  // after it: "Other" becomes "DejaVu Sans" and 30 becomes 14.
  view.SetManager(&manager, &parent_stand_in, true);
  EXPECT_EQ(view.default_style_.families[0], u"DejaVu Sans");
  EXPECT_EQ(view.default_style_.size, 14.0f);

  // Without a manager the font waits for the initialisation.
  CTextViewUI late;
  late.SetAttribute(u"font", u"0");
  // The font id cannot be resolved yet, so the default family stays until SetManager initialises
  // the control with a manager.
  EXPECT_EQ(late.default_style_.families[0], u"Microsoft YaHei UI");
  late.SetManager(&manager, &parent_stand_in, true);
  EXPECT_EQ(late.default_style_.families[0], u"DejaVu Sans");

  // No font given: initialisation keeps the families.
  CTextViewUI none;
  none.SetManager(&manager, &parent_stand_in, true);
  EXPECT_EQ(none.default_style_.families[0], u"Microsoft YaHei UI");
}

TEST_F(TextViewTest, AttributesLowerTheLayoutLevelJustEnough) {
  struct Case {
    const char16_t* name;
    const char16_t* value;
    // The level expected after the attribute is set on a fully laid out view. Smaller means more
    // is redone: detection changes restart from 0, colour and line limits from 1, padding and
    // wrapping from 2, vertical alignment from 3. A row with 4 expects no layout work at all.
    int32_t level;
  } const cases[] = {
      {u"detecturl", u"false", 0},     {u"textcolor", u"FF00FF00", 1},
      {u"maxline", u"2", 1},           {u"wordbreak", u"false", 1},
      {u"textpadding", u"1,1,1,1", 2}, {u"autowrap", u"false", 2},
      {u"vtextalign", u"center", 3},   {u"decorationtype", u"underline", 4},
      {u"textalign", u"Center", 4},
  };
  for (const Case& c : cases) {
    FakePaintManager manager;
    CTextViewUI view;
    view.SetManager(&manager, nullptr, false);
    view.SetText(u"some text");
    view.LayoutInRect({0, 0, 200, 100});
    // The case means something only if the view starts fully laid out, so stop here otherwise.
    ASSERT_EQ(view.layout_level_, 4);
    // Drops whatever the set-up calls recorded, so that only the attribute's own invalidation is
    // counted.
    manager.invalidated.clear();
    view.SetAttribute(c.name, c.value);
    // Narrows the first five characters of the name for the failure message, so a name added to
    // the table needs at least five.
    EXPECT_EQ(view.layout_level_, c.level) << std::string(c.name, c.name + 5);
    // Compares two conditions: the manager sees an invalidation exactly when the level dropped
    // below 4.
    EXPECT_EQ(manager.invalidated.empty(), c.level == 4);
  }
}

TEST_F(TextViewTest, AccessibilityNode) {
  FakePaintManager manager;
  CTextViewUI view;
  view.SetManager(&manager, nullptr, false);
  view.SetAccessibilityName(u"Notice");
  view.SetText(u"Read the terms");
  // The focused state is derived from the manager's focus pointer, so it must be set before the
  // node is filled.
  manager.focus = &view;
  AxNodeData data;
  view.GetAxNodeData(&data);
  EXPECT_EQ(data.role, kAxRoleText);
  EXPECT_EQ(data.GetStringAttribute(kAxStrName), u"Read the terms");  // the text wins
  EXPECT_EQ(data.GetStringAttribute(kAxStrValue), u"Read the terms");
  // The node is marked as a text field although it is not editable, as the last check confirms.
  EXPECT_TRUE(data.GetBoolAttribute(kAxBoolTextField));
  EXPECT_TRUE(data.HasState(kAxStateFocused) && data.HasState(kAxStateFocusable));
  EXPECT_FALSE(data.HasState(kAxStateEditable));
}

TEST_F(TextViewTest, SameTextChangesNothing) {
  FakePaintManager manager;
  CTextViewUI view;
  view.SetManager(&manager, nullptr, false);
  view.SetText(u"abc");
  // Remembers the count after the first text, so the later checks see only what UpdateText adds.
  const int requests = manager.update_requests;
  EXPECT_GT(requests, 0);  // the parent relayouts
  view.LayoutForWidth(100);
  ASSERT_EQ(view.layout_level_, 4);
  // Equal text must leave both the finished layout and the parent's alone. One added character
  // then resets the level to 0 and asks for another update.
  view.UpdateText(u"abc");
  EXPECT_EQ(view.layout_level_, 4);
  EXPECT_EQ(manager.update_requests, requests);
  view.UpdateText(u"abcd");
  EXPECT_EQ(view.layout_level_, 0);
  EXPECT_EQ(view.GetText(), u"abcd");
  EXPECT_GT(manager.update_requests, requests);
}

TEST_F(TextViewTest, LinksAndTagsBecomePiecesAndSpots) {
  CTextViewUI view;
  view.SetText(u"see a.com/x now #tag");
  view.LayoutForWidth(1000);
  const std::vector<CTextViewUI::Piece>& pieces = view.GetPieces();
  ASSERT_EQ(pieces.size(), 4u);
  struct Want {
    const char16_t* text;
    // Type 1 is plain text and 2 a link; kind is 0 for plain text, 1 for a URL and 2 for a tag.
    // Positions count characters from the start: "see " fills 0 to 3, so the link starts at 4 and
    // " now " at 4 + 7 = 11.
    int32_t type, kind;
    uint64_t position;
  } const want[] = {
      {u"see ", 1, 0, 0}, {u"a.com/x", 2, 1, 4}, {u" now ", 1, 0, 11}, {u"#tag", 2, 2, 16}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pieces[i].text, want[i].text);
    EXPECT_EQ(pieces[i].type, want[i].type);
    EXPECT_EQ(pieces[i].link_kind, want[i].kind);
    EXPECT_EQ(pieces[i].position, want[i].position);
    EXPECT_EQ(pieces[i].source_offset, want[i].position);
    EXPECT_TRUE(pieces[i].selectable);
  }
  EXPECT_EQ(pieces[1].utf8, "a.com/x");
  EXPECT_EQ(view.GetPositionCount(), 20u);
  ASSERT_EQ(view.GetLinkSpots().size(), 2u);
  // The second spot is the tag, which is the fourth piece, at index 3.
  EXPECT_EQ(view.GetLinkSpots()[1].first_piece, 3u);

  // Links are laid out in the link colour whatever the text colour.
  std::vector<qvr::LineMetrics> lines;
  view.paragraph_->getLineMetrics(lines);
  ASSERT_EQ(lines.size(), 1u);
  std::vector<uint32_t> colors;
  // The line has one entry for each style run, so the colours come out in the order of the four
  // pieces.
  for (const auto& [start, metrics] : lines[0].lineMetrics) {
    colors.push_back(metrics.textStyle->color);
  }
  EXPECT_EQ(colors, (std::vector<uint32_t>{0xFF000000, 0xFF576B95, 0xFF000000, 0xFF576B95}));

  // The spots' regions cover their links.
  view.ResolveBox();
  ASSERT_TRUE(view.IsBoxesResolved());
  const qvr::Region::Ptr& link = view.GetLinkSpots()[0].region;
  ASSERT_NE(link, nullptr);
  const RECT b = link->getBounds();
  EXPECT_GT(b.right - b.left, 0);
  // One pixel from the left, at the link's mid height, lies in "see " and must not count as the
  // link.
  EXPECT_FALSE(link->contains(1, (b.top + b.bottom) / 2));
  EXPECT_TRUE(view.GetNonSelectableRegion() != nullptr);
  // The end index is exclusive: characters 4 to 12. An empty range gives an empty string, and so
  // does an end beyond the 20 positions; it is not clamped.
  EXPECT_EQ(view.GetTextRange(4, 13, true), u"a.com/x n");
  EXPECT_EQ(view.GetTextRange(4, 4, true), u"");
  EXPECT_EQ(view.GetTextRange(0, 21, true), u"");

  // The next layout rebuilds the pieces and empties the spots, so the region reference taken above
  // must not be used after it.
  view.SetAttribute(u"plaintext", u"true");
  view.LayoutForWidth(1000);
  EXPECT_EQ(view.GetPieces().size(), 1u);
  EXPECT_TRUE(view.GetLinkSpots().empty());
}

TEST_F(TextViewTest, ALinkAcrossTwoItemsIsOneSpot) {
  CTextViewUI view;
  // Detection works on the joined text, so "a.c" and "om" form one URL. It is still split into two
  // pieces at the item boundary, because each item keeps its own selectable flag.
  view.SetContent({{{0, u"go a.c", true}, {0, u"om now", false}}});
  EXPECT_EQ(view.GetText(), u"go a.com now");
  view.LayoutForWidth(500);
  const std::vector<CTextViewUI::Piece>& pieces = view.GetPieces();
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[1].text, u"a.c");
  EXPECT_EQ(pieces[2].text, u"om");
  EXPECT_TRUE(pieces[1].selectable);
  EXPECT_FALSE(pieces[2].selectable);
  ASSERT_EQ(view.GetLinkSpots().size(), 1u);
  EXPECT_EQ(view.GetLinkSpots()[0].piece_count, 2u);
  // The range covers the whole text, yet the second item is not selectable and is left out of the
  // result.
  EXPECT_EQ(view.GetTextRange(0, 12, true), u"go a.c");
  view.ResolveBox();
  EXPECT_FALSE(view.GetNonSelectableRegion()->getBounds().right == 0);
}

TEST_F(TextViewTest, LayoutForWidthEntryPoints) {
  CTextViewUI view;
  Mono(&view);
  view.SetText(u"abcdefghij");
  // Zero and ordinary negative widths are ignored: no paragraph is built and the level stays at 0.
  // Only special values such as -100 and -99 below are accepted.
  view.LayoutForWidth(0);
  view.LayoutForWidth(-5);
  EXPECT_EQ(view.layout_level_, 0);
  EXPECT_EQ(view.paragraph_, nullptr);
  // Without a fixed width -100 lays out at width 0: one glyph per line at most.
  view.LayoutForWidth(-100);
  EXPECT_EQ(view.layout_level_, 4);
  EXPECT_EQ(view.paragraph_->lineCount(), 10u);
  // This value lays the text out without a width limit, so all ten characters fit on one line. The
  // reported width is 120.41 rounded up to 121.
  view.LayoutForWidth(-99);
  EXPECT_EQ(view.paragraph_->lineCount(), 1u);
  int w = 0, h = 0;
  view.GetTextSize(&w, &h);
  EXPECT_EQ(w, static_cast<int>(std::ceil(10 * kColumn)));
  EXPECT_GT(h, 0);
  // Five columns take 60.2 pixels, so 61 is the smallest whole width that holds them and ten
  // characters need two lines. Other tests use the same expression.
  view.LayoutForWidth(static_cast<int>(5 * kColumn) + 1);
  EXPECT_EQ(view.paragraph_->lineCount(), 2u);

  // A control narrower than its paddings lays out at width 0.
  view.SetAttribute(u"textpadding", u"50,0,50,0");
  // The width left is 80 - 50 - 50 = -20, which is treated as 0 and gives one character per line.
  // The origin still starts after the left padding.
  view.LayoutInRect({0, 0, 80, 100});
  EXPECT_EQ(view.paragraph_->lineCount(), 10u);
  EXPECT_EQ(view.GetTextOrigin().x, 50.0f);

  CTextViewUI unlaid;
  unlaid.GetTextSize(&w, &h);
  // Both variables still hold the sizes read above, so a zero sum shows that GetTextSize writes
  // zeros when there is no layout.
  EXPECT_EQ(w + h, 0);
  EXPECT_EQ(unlaid.GetTextRect(true).right, 0);
}

TEST_F(TextViewTest, HeightChangeRelayoutsOnlyCentredOrBottomText) {
  for (const char16_t* align : {u"top", u"center", u"bottom"}) {
    CTextViewUI view;
    Mono(&view);
    view.SetAttribute(u"vtextalign", align);
    view.SetText(u"abc");
    view.LayoutInRect({0, 0, 200, 100});
    const float before = view.GetTextOrigin().y;
    // The width does not change between the two layouts, so this text height holds for both.
    const float height = view.paragraph_->getHeight();
    view.LayoutInRect({0, 0, 200, 60});
    const float after = view.GetTextOrigin().y;
    if (align[0] == u't') {
      EXPECT_EQ(after, before);
      EXPECT_EQ(before, 0.0f);
    } else if (align[0] == u'c') {
      // Centred text starts at (100 - height) / 2; after the control shrinks to 60 it starts at
      // (60 - height) / 2.
      EXPECT_FLOAT_EQ(before, 50 - height / 2);
      EXPECT_FLOAT_EQ(after, 30 - height / 2);
    } else {
      EXPECT_FLOAT_EQ(before, 100 - height);
      EXPECT_FLOAT_EQ(after, 60 - height);
    }
  }
}

TEST_F(TextViewTest, UnwrappedLastLineIsCutAtTheGlyphThatLeavesRoomForTheEllipsis) {
  CTextViewUI view;
  Mono(&view);
  view.SetAttribute(u"autowrap", u"false");
  view.SetAttribute(u"maxline", u"3");
  view.SetAttribute(u"ellipsistooltips", u"true");
  view.SetText(u"short\nabcdefghijklmnop");
  view.LayoutInRect({0, 0, 100, 200});
  ASSERT_NE(view.GetEllipsisParagraph(), nullptr);
  EXPECT_TRUE(view.IsOverflow());
  EXPECT_TRUE(view.IsCutOff());
  // The ellipsis takes three columns; glyph g starts at g columns: the cut is at the first
  // glyph g with ew + x(g) <= a < ew + x(g + 1).
  const float ew = 3 * kColumn;
  // With 100 pixels and an ellipsis of 36.12, 63.88 remain, or 5.3 columns, so g is 5. Check:
  // 36.12 + 60.2 = 96.3 fits, while one more column gives 108.4.
  const int g = static_cast<int>((100 - ew) / kColumn);
  EXPECT_EQ(view.GetVisibleEnd(), 6 + g);  // "short\n" comes first
  EXPECT_NEAR(view.GetEllipsisOrigin().x, g * kColumn, 1e-3);
  std::vector<qvr::LineMetrics> lines;
  view.paragraph_->getLineMetrics(lines);
  // Two lines are below the limit of three, so the cut comes from the width and not from the line
  // count.
  ASSERT_EQ(lines.size(), 2u);
  // The ellipsis is a paragraph of its own, so it is shifted until its baseline meets that of the
  // last line.
  EXPECT_NEAR(view.GetEllipsisOrigin().y,
              lines[1].baseline - view.GetEllipsisParagraph()->getAlphabeticBaseline(), 1e-3);
  // The clip holds the first line whole and the last line up to the cut.
  const qvr::Region::Ptr& clip = view.GetMainClip();
  ASSERT_NE(clip, nullptr);
  const int mid_last = static_cast<int>(lines[0].height + lines[1].height / 2);
  // The cut lies at about x = 60: 58 is still drawn on the last line and 62 is not. On the first
  // line x = 48 stays visible.
  EXPECT_TRUE(clip->contains(static_cast<int>(g * kColumn) - 2, mid_last));
  EXPECT_FALSE(clip->contains(static_cast<int>(g * kColumn) + 2, mid_last));
  EXPECT_TRUE(clip->contains(static_cast<int>(4 * kColumn), 2));
  EXPECT_EQ(view.GetToolTip(), u"short\nabcdefghijklmnop");
  // The hidden rest and the ellipsis cannot be selected.
  view.ResolveBox();
  EXPECT_TRUE(view.GetNonSelectableRegion()->contains(static_cast<int>(g * kColumn) + 2, mid_last));
}

TEST_F(TextViewTest, OnlyTheLastLineIsCut) {
  CTextViewUI view;
  Mono(&view);
  view.SetAttribute(u"autowrap", u"false");
  view.SetAttribute(u"maxline", u"3");
  view.SetText(u"abcdefghijklmnop\nab");
  view.LayoutInRect({0, 0, 100, 200});
  // The first line needs 16 columns, about 193 pixels, but with maxline set only the last line is
  // measured, and "ab" fits.
  EXPECT_FALSE(view.IsOverflow());
  EXPECT_FALSE(view.IsCutOff());
  EXPECT_EQ(view.GetVisibleEnd(), 2147483647);

  // Without maxline nothing is cut and no ellipsis paragraph is built.
  CTextViewUI unset;
  Mono(&unset);
  unset.SetAttribute(u"autowrap", u"false");
  unset.SetText(u"abcdefghijklmnop");
  unset.LayoutInRect({0, 0, 100, 200});
  EXPECT_EQ(unset.GetEllipsisParagraph(), nullptr);
  // Overflow and cut are separate states: without a line limit the too wide text is reported as
  // overflowing but stays uncut.
  EXPECT_TRUE(unset.IsOverflow());
  EXPECT_FALSE(unset.IsCutOff());
}

TEST_F(TextViewTest, WrappedTextEndsWithTheParagraphsOwnEllipsis) {
  CTextViewUI view;
  Mono(&view);
  view.SetAttribute(u"maxline", u"2");
  view.SetAttribute(u"ellipsistooltips", u"true");
  view.SetText(u"aaaa bbbb cccc dddd eeee");
  // The width holds five columns, so each word takes its own line and five lines are needed where
  // two are allowed.
  view.LayoutForWidth(static_cast<int>(5 * kColumn) + 1);
  EXPECT_EQ(view.paragraph_->lineCount(), 2u);
  EXPECT_TRUE(view.paragraph_->didExceedMaxLines());
  // Wrapped text gets its ellipsis inside the main paragraph, so the view neither builds a second
  // one nor records a cut.
  EXPECT_EQ(view.GetEllipsisParagraph(), nullptr);
  EXPECT_FALSE(view.IsCutOff());
  EXPECT_EQ(view.GetToolTip(), u"aaaa bbbb cccc dddd eeee");
  // Turned off, the tooltip goes at the next layout.
  view.SetAttribute(u"ellipsistooltips", u"false");
  EXPECT_EQ(view.GetToolTip(), u"");
}

TEST_F(TextViewTest, HorizontalPlacementOfUnwrappedText) {
  struct Case {
    const char16_t* align;
    float x;
  };
  // Unwrapped text is laid out at the ceiling of its intrinsic width.
  const float pw = std::ceil(3 * kColumn);
  // With paddings of 5 and 7 and a text width of 37, right alignment gives 200 - 7 - 37 = 156.
  // Centring works within the 188 pixels between the paddings: 94 + 5 - 18.5 = 80.5.
  const Case cases[] = {{u"left", 5},
                        {u"start", 5},
                        {u"right", 200 - 7 - pw},
                        {u"end", 200 - 7 - pw},
                        {u"center", (200 - 12) * 0.5f + 5 - pw * 0.5f}};
  for (const Case& c : cases) {
    CTextViewUI view;
    Mono(&view);
    view.SetAttribute(u"autowrap", u"false");
    view.SetAttribute(u"textpadding", u"5px,0,7px,0");
    view.SetAttribute(u"textalign", c.align);
    view.SetText(u"abc");
    view.LayoutInRect({0, 0, 200, 50});
    EXPECT_NEAR(view.GetTextOrigin().x, c.x, 1e-3) << std::string(c.align, c.align + 3);
  }
}

TEST_F(TextViewTest, StepsOutOfOrderLogAndChangeNothing) {
  RecordingSink sink;
  // The sink is a local object installed globally, so it has to be removed again before the test
  // returns.
  qvr::SetLogSink(&sink);
  CTextViewUI view;
  view.SetText(u"abc");
  // No layout has run, so there is nothing to resolve. The call logs one line at level 2 and
  // leaves the boxes unresolved.
  view.ResolveBox();
  qvr::SetLogSink(nullptr);
  EXPECT_EQ(sink.lines, std::vector<std::string>{
                            "2 CTextViewUI lumo::CTextViewUI::ResolveBox resolve not ready"});
  EXPECT_FALSE(view.IsBoxesResolved());
}

TEST_F(TextViewTest, LinkClicksReachTheHandlerOnlyWithDetectionOn) {
  FakePaintManager manager;
  CTextViewUI view;
  view.SetManager(&manager, nullptr, false);
  std::vector<std::u16string> calls;
  view.SetLinkHandler([&](const CTextViewUI* v, int32_t kind, std::u16string_view text,
                          std::u16string_view target) {
    EXPECT_EQ(v, &view);
    // Records each call as kind:text>target. Adding the kind to the character 0 works for
    // single-digit kinds only.
    calls.push_back(std::u16string(1, u'0' + kind) + u":" + std::u16string(text) + u">" +
                    std::u16string(target));
    return true;
  });
  view.OnLinkClicked(kLinkUrl, u"a.com", u"a.com");
  view.OnLinkClicked(kLinkTag, u"#t", u"#t");
  // Kind 3 is neither a URL nor a tag, so it is not passed on.
  view.OnLinkClicked(3, u"x", u"x");
  // With URL detection off the following URL click is dropped, which is why b.com is absent from
  // the expected calls.
  view.SetAttribute(u"detecturl", u"false");
  view.OnLinkClicked(kLinkUrl, u"b.com", u"b.com");
  EXPECT_EQ(calls, (std::vector<std::u16string>{u"1:a.com>a.com", u"2:#t>#t"}));
  // A click after the handler is cleared must simply do nothing.
  view.SetLinkHandler(nullptr);
  view.OnLinkClicked(kLinkTag, u"#t", u"#t");

  view.SendNotify(u"link", 1, 0, false);
  ASSERT_EQ(manager.notifications.size(), 1u);
  EXPECT_EQ(std::get<1>(manager.notifications[0]), u"link");
  CTextViewUI alone;
  alone.SendNotify(u"link", 1, 0, false);  // no manager: nothing
}

TEST_F(TextViewTest, WindowsSizeThemselvesFromTheLineCount) {
  // What the settings and about windows do: a style tweak, a reset, a layout for a width.
  CTextViewUI view;
  Mono(&view);
  view.SetText(u"aaaa bbbb cccc");
  view.LayoutForWidth(static_cast<int>(5 * kColumn) + 1);
  int w = 0, h1 = 0, h2 = 0;
  view.GetTextSize(&w, &h1);
  EXPECT_EQ(view.paragraph_->lineCount(), 3u);
  // Writing the style fields directly bypasses SetAttribute, so nothing lowers the layout level.
  // ResetLayoutState must follow, or LayoutForWidth could keep using the old paragraph.
  view.default_style_.has_line_height = true;
  view.default_style_.line_height = 1.69f;
  view.ResetLayoutState(1);
  EXPECT_EQ(view.paragraph_, nullptr);
  view.LayoutForWidth(static_cast<int>(5 * kColumn) + 1);
  view.GetTextSize(&w, &h2);
  // The multiplier applies to the font size.
  EXPECT_GT(h2, h1);
  EXPECT_EQ(h2, static_cast<int>(std::ceil(view.paragraph_->getHeight())));
  // Three lines of 20 pixels times 1.69 give 101.4; the tolerance allows for rounding of line
  // heights.
  EXPECT_NEAR(view.paragraph_->getHeight(), 3 * 20 * 1.69, 1.0);
  view.vertical_align_ = CTextViewUI::kVAlignBottom;
  // Level 3 is enough for a vertical alignment change, the same level the vtextalign attribute
  // leaves behind.
  view.ResetLayoutState(3);
  view.LayoutInRect({0, 0, static_cast<int>(5 * kColumn) + 1, 400});
  EXPECT_FLOAT_EQ(view.GetTextOrigin().y, 400 - view.paragraph_->getHeight());
}

TEST_F(TextViewTest, MeasuresForTheLayouts) {
  CTextViewUI view;
  Mono(&view);
  view.SetText(u"abcdefghij");
  const SIZE wide = view.EstimateSize({1000, 1000});
  EXPECT_EQ(wide.cx, static_cast<int>(std::ceil(10 * kColumn)));
  // Fifty pixels hold four columns, so the ten characters wrap to several lines and the estimate
  // grows in height instead of width.
  const SIZE narrow = view.EstimateSize({50, 1000});
  EXPECT_LE(narrow.cx, 50);
  EXPECT_GT(narrow.cy, wide.cy);

  // Estimate mode "wraptext" with only a fixed width: that width and the text's height.
  view.SetAttribute(u"estimate", u"wraptext");
  view.SetFixedWidth(static_cast<int>(5 * kColumn) + 1);
  // GetFixedSize lays the text out itself in this mode, so the paragraph can be inspected right
  // after it.
  const SIZE fixed = view.GetFixedSize();
  EXPECT_EQ(fixed.cx, static_cast<int>(5 * kColumn) + 1);
  EXPECT_EQ(view.paragraph_->lineCount(), 2u);
  int w = 0, h = 0;
  view.GetTextSize(&w, &h);
  EXPECT_EQ(fixed.cy, h);
  view.SetAttribute(u"estimate", u"control");
  // In "control" mode the text is not measured for the missing height, which stays 0.
  EXPECT_EQ(view.GetFixedSize().cy, 0);

  // Without a fixed width: the text's own size, wrapped at the max width.
  view.SetAttribute(u"estimate", u"wraptext");
  // A fixed width of 0 means none is set, so the size comes from the text again.
  view.SetFixedWidth(0);
  const SIZE own = view.GetFixedSize();
  EXPECT_EQ(own.cx, wide.cx);
  EXPECT_EQ(own.cy, wide.cy);
  view.SetMaxWidth(static_cast<int>(5 * kColumn) + 1);
  const SIZE capped = view.GetFixedSize();
  EXPECT_LE(capped.cx, static_cast<int>(5 * kColumn) + 1);
  // The maximum width equals the earlier fixed width, so the text wraps to the same two lines and
  // has the same height.
  EXPECT_EQ(capped.cy, fixed.cy);
}

}  // namespace
}  // namespace UiLib
