/*
 * Checks the label from attribute text to pixels: how alignment words, shadow angles and effect
 * switches change its state, then what painting, size estimates and the accessibility node make of
 * that state. The tests that measure or paint text give the label a fake manager backed by a
 * one-font host and fix the DPI at 96, so sizes come out unscaled. Paint tests place the label
 * with SetPos, draw into an off-screen surface and count pixels of exact colours by region. A
 * label holds both a control text and an effect text, so the order of the effect switch and the
 * text matters.
 */
#include <gtest/gtest.h>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/layout/control_tags.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/label/label.h"
#include "ui/controls/register_controls.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/testing/control_test_support.h"

namespace UiLib {
namespace {

using testing::FakePaintManager;
using testing::OneFontHost;
using testing::Surface;

// Words are found as substrings and edit the flags already set, so a result depends on the start
// value as well as the words. From DT_VCENTER, "right,bottom" first drops the vertical centring
// and sets DT_RIGHT, then adds DT_BOTTOM with DT_SINGLELINE. "left" and "right" alone also take
// DT_VCENTER and DT_SINGLELINE away, while a value without a known word changes nothing.
TEST(LabelAlign, WordsApplyInTheirOrder) {
  struct Case {
    uint32_t start;
    const char16_t* value;
    uint32_t want;
  } const cases[] = {
      // "vcenter" also contains "center" and then takes the horizontal centring away again.
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, u"vcenter", DT_VCENTER | DT_SINGLELINE},
      {DT_VCENTER, u"center", DT_CENTER | DT_VCENTER},
      {DT_VCENTER, u"left", 0},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, u"right", DT_RIGHT},
      {DT_VCENTER, u"top", DT_SINGLELINE},
      {DT_VCENTER, u"bottom", DT_BOTTOM | DT_SINGLELINE},
      {DT_VCENTER, u"right,bottom", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE},
      {DT_RIGHT | DT_BOTTOM, u"center vcenter", DT_VCENTER | DT_SINGLELINE},
      {DT_VCENTER | DT_END_ELLIPSIS, u"nothing", DT_VCENTER | DT_END_ELLIPSIS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyAlignWords(c.start, c.value), c.want) << std::hex << c.start;
  }
  CLabelUI label;
  EXPECT_EQ(label.GetTextStyle(), uint32_t(DT_VCENTER));
  label.SetAttribute(u"align", u"center");
  EXPECT_EQ(label.GetTextStyle(), uint32_t(DT_CENTER | DT_VCENTER));
  label.SetAttribute(u"endellipsis", u"true");
  EXPECT_EQ(label.GetTextStyle() & DT_END_ELLIPSIS, uint32_t(DT_END_ELLIPSIS));
  // The comparison is case-sensitive: "TRUE" is not "true", so it clears the flag set just before
  // instead of leaving it.
  label.SetAttribute(u"endellipsis", u"TRUE");
  EXPECT_EQ(label.GetTextStyle() & DT_END_ELLIPSIS, 0u);
  // A button starts centred: "center" keeps it, "vcenter" makes it left-aligned.
  CButtonUI button;
  button.SetAttribute(u"align", u"center");
  EXPECT_EQ(button.GetTextStyle(), uint32_t(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
  button.SetAttribute(u"align", u"vcenter");
  EXPECT_EQ(button.GetTextStyle(), uint32_t(DT_VCENTER | DT_SINGLELINE));
}

TEST(LabelEffects, ShadowOffsetPerAngle) {
  struct Case {
    const char16_t* value;
    float dx, dy;
  } const cases[] = {
      {u"2,45", -2, -2}, {u"2,-135", 2, 2}, {u"2,0", -2, -2}, {u"2,180", -2, 2},
      {u"2,-180", 0, 2}, {u"2,90", -2, -2}, {u"2,-90", 2, 0}, {u"2,135", -2, 2},
      {u"2,-45", 2, -2}, {u"3,91", -3, 3},  {u"3,-91", 3, 3}, {u"0,45", 0, 0},
  };
  for (const Case& c : cases) {
    CLabelUI label;
    label.SetAttribute(u"shadowoffset", c.value);
    EXPECT_EQ(label.GetShadowOffsetX(), c.dx) << std::u16string(c.value).size();
    EXPECT_EQ(label.GetShadowOffsetY(), c.dy);
  }
  // Angles outside -180..180 leave the displacement as it was.
  CLabelUI label;
  label.SetAttribute(u"shadowoffset", u"2,45");
  // Neither part of a rejected value may be taken: with a distance of 5, even a half-applied
  // change would show up as something other than -2.
  label.SetAttribute(u"shadowoffset", u"5,200");
  label.SetAttribute(u"shadowoffset", u"5,-181");
  EXPECT_EQ(label.GetShadowOffsetX(), -2);
  EXPECT_EQ(label.GetShadowOffsetY(), -2);
}

TEST(LabelEffects, ClampingDefaultsAndNumbers) {
  CLabelUI label;
  EXPECT_EQ(label.GetTransShadow(), 60);
  EXPECT_EQ(label.GetTransText(), 168);
  EXPECT_EQ(label.GetTransStroke(), 255);
  EXPECT_EQ(label.GetTextColor1().GetColor(), 0xFFFFFFFFu);
  EXPECT_EQ(label.GetTextShadowColorA().GetColor(), 0xFF000000u);
  struct Case {
    const char16_t* value;
    int want;
  } const hints[] = {{u"5", 5}, {u"0", 0}, {u"7", 0}, {u"-1", 0}, {u"3", 3}, {u"x", 0}};
  // One label goes through the whole table, so each value meets what the previous one left. "x"
  // follows 3 and still gives 0, which shows that unusable text resets the hint rather than
  // keeping the old one.
  for (const Case& c : hints) {
    label.SetAttribute(u"rhaa", c.value);
    EXPECT_EQ(label.GetTextRenderingHintAntiAlias(), c.want);
  }
  // Unlike the hint above, the transparency is not clamped: a negative number is stored as given.
  label.SetAttribute(u"transshadow", u"-12");
  EXPECT_EQ(label.GetTransShadow(), -12);
  // Text that is not a number reads as 0 and is not an error.
  label.SetAttribute(u"gradientlength", u"abc");
  EXPECT_EQ(label.GetGradientLength(), 0);
  label.SetAttribute(u"enabledshadow", u"True");
  EXPECT_FALSE(label.GetEnabledShadow());
  label.SetAttribute(u"enabledshadow", u"true");
  EXPECT_TRUE(label.GetEnabledShadow());
}

TEST(LabelEffects, EnabledEffectBeforeOrAfterText) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  FakePaintManager manager;
  OneFontHost host;
  manager.gdi_host = &host;
  // Estimating a wrap_content width measures text, which needs a device context even though
  // nothing is painted here. The test owns this one and deletes it at the end.
  manager.paint_dc = CreateCompatibleDC(nullptr);
  {
    // After "text": the text went to the control text; the effect text stays empty.
    CLabelUI label;
    label.SetManager(&manager, nullptr, false);
    // The attribute list is applied from left to right, so the text arrives while the effect is
    // still off. Switching the effect on afterwards does not copy it over, and GetText then reads
    // the empty effect text.
    label.ApplyAttributeList(u"text=\"Hi\" enabledeffect=\"true\"");
    EXPECT_TRUE(label.GetText().IsEmpty());
    EXPECT_EQ(label.CControlUI::GetText(), u"Hi");
  }
  {
    // Before "text": the text is the effect text, and wrap_content measures the empty
    // control text.
    CLabelUI label;
    label.SetManager(&manager, nullptr, false);
    label.ApplyAttributeList(u"enabledeffect=\"true\" text=\"Hi there\"");
    EXPECT_EQ(label.GetText(), u"Hi there");
    EXPECT_TRUE(label.CControlUI::GetText().IsEmpty());
    label.SetFixedWidth(kSizeWrapContent);
    EXPECT_EQ(label.EstimateSize({500, 40}).cx, 0);
    // With the effect off, SetText fills the control text again, which is the one being measured.
    // The width then follows the text but is capped by the space offered: more than 30 out of 500,
    // exactly 20 out of 20.
    label.SetEnabledEffect(false);
    label.SetText(u"Hi there");
    EXPECT_GT(label.EstimateSize({500, 40}).cx, 30);
    EXPECT_EQ(label.EstimateSize({20, 40}).cx, 20);
  }
  DeleteDC(manager.paint_dc);
}

class LabelPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    manager_.gdi_host = &host_;
    // The two defaults differ from each other and from the colours set by the tests, so a pixel
    // count tells which source a painted colour came from.
    manager_.font_color = 0xFF0000C0;
    manager_.disabled_color = 0xFF00A000;
  }
  FakePaintManager manager_;
  OneFontHost host_;
};

TEST_F(LabelPaint, DefaultColoursAndOneLine) {
  Surface s(120, 60);
  CLabelUI label;
  label.SetManager(&manager_, nullptr, false);
  // "top" turns the default DT_VCENTER into DT_SINGLELINE, so the text starts at y = 0 and any ink
  // below one text height could only come from a second line.
  label.SetAttribute(u"align", u"top");
  label.SetText(u"Wq\nWq");
  label.SetPos({0, 0, 120, 60});
  label.DoPaint(s.dc(), {0, 0, 120, 60});
  const int line = host_.TextHeight();
  EXPECT_GT(s.Count(0x0000C0, {0, 0, 120, line}), 10);
  // Always one line: nothing below the first line.
  EXPECT_EQ(s.Ink({0, line, 120, 60}), 0);
  // The default filled in at the first paint stays with the label.
  EXPECT_EQ(label.GetTextColor().GetColor(), 0xFF0000C0u);
  // A new manager default after the first paint must not reach the label, which has already stored
  // the old one. The disabled colour is filled in separately, at the first disabled paint below.
  manager_.font_color = 0xFFC00000;

  Surface d(120, 60);
  label.SetEnabled(false);
  label.DoPaint(d.dc(), {0, 0, 120, 60});
  EXPECT_GT(d.Count(0x00A000, {0, 0, 120, line}), 10);
  EXPECT_EQ(d.Count(0xC00000, {0, 0, 120, 60}), 0);
}

TEST_F(LabelPaint, PaddingAndCanvasPathShowNoText) {
  Surface s(120, 40);
  CLabelUI label;
  label.SetManager(&manager_, nullptr, false);
  label.SetAttribute(u"textcolor", u"#FFFF0000");
  // The first number is the left padding: with 60, the strip from x = 0 to 60 has to stay empty
  // and the text starts to the right of it.
  label.SetAttribute(u"textpadding", u"60,0,0,0");
  label.SetText(u"Wide");
  label.SetPos({0, 0, 120, 40});
  label.DoPaint(s.dc(), {0, 0, 120, 40});
  EXPECT_EQ(s.Ink({0, 0, 60, 40}), 0);
  EXPECT_GT(s.Count(0xFF0000, {60, 0, 120, 40}), 10);
  EXPECT_FALSE(label.SupportsCanvasDraw());
}

TEST_F(LabelPaint, HtmlText) {
  Surface s(160, 30);
  CLabelUI label;
  label.SetManager(&manager_, nullptr, false);
  label.SetAttribute(u"showhtml", u"true");
  label.SetAttribute(u"textcolor", u"#FF000000");
  // The tag colours just the word it encloses; the rest falls back to the label's own text colour,
  // so both colours must appear.
  label.SetText(u"<c #FF0000>Red</c> plain");
  label.SetPos({0, 0, 160, 30});
  label.DoPaint(s.dc(), {0, 0, 160, 30});
  EXPECT_GT(s.Count(0xFF0000, {0, 0, 160, 30}), 10);
  EXPECT_GT(s.Count(0x000000, {0, 0, 160, 30}), 10);
}

// Nothing here starts GDI+: the effect text starts it itself.
class LabelGdiPlus : public LabelPaint {};

TEST_F(LabelGdiPlus, EffectTextWithShadowAndOutline) {
  Surface s(160, 40);
  CLabelUI label;
  label.SetManager(&manager_, nullptr, false);
  // The effect switch comes before the text, so that the text becomes the effect text. The
  // transparencies are set to 255 because the checks count pure blue and pure red, which blending
  // would change.
  label.ApplyAttributeList(
      u"enabledeffect=\"true\" text=\"HHHH\" textcolor=\"#FF0000FF\" transtext=\"255\" "
      u"transtext1=\"255\" enabledshadow=\"true\" textshadowcolora=\"#FFFF0000\" "
      u"transshadow=\"255\" transshadow1=\"255\" shadowoffset=\"3,-135\"");
  // The label starts at x = 10 inside a wider paint rectangle. An angle of -135 moves the shadow
  // by (+3, +3), so ink in the strip left of the label would mean a wrong direction.
  label.SetPos({10, 0, 150, 40});
  label.DoPaint(s.dc(), {0, 0, 160, 40});
  // The flat text fill (textcolor1 at its default) and the shadow moved right and down.
  EXPECT_GT(s.Count(0x0000FF, {10, 0, 150, 40}), 20);
  EXPECT_GT(s.Count(0xFF0000, {10, 0, 150, 40}), 10);
  EXPECT_EQ(s.Ink({0, 0, 10, 40}), 0);

  // With "enabledeffect" after "text" there is no effect text: nothing is drawn.
  Surface empty(160, 40);
  CLabelUI late;
  late.SetManager(&manager_, nullptr, false);
  late.ApplyAttributeList(u"text=\"HHHH\" enabledeffect=\"true\" textcolor=\"#FF0000FF\"");
  late.SetPos({0, 0, 160, 40});
  late.DoPaint(empty.dc(), {0, 0, 160, 40});
  EXPECT_EQ(empty.Ink({0, 0, 160, 40}), 0);
}

TEST(LabelControl, FlagsSizesAndFocus) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  FakePaintManager manager;
  OneFontHost host;
  manager.gdi_host = &host;
  CLabelUI label;
  label.SetManager(&manager, nullptr, false);
  EXPECT_EQ(label.GetControlFlags(), 0u);
  // The flag follows keyboard access, whether it is set by attribute or by SetKeyboardEnabled.
  label.SetAttribute(u"enableTabstop", u"true");
  EXPECT_EQ(label.GetControlFlags(), 1u);
  label.SetKeyboardEnabled(false);
  EXPECT_EQ(label.GetControlFlags(), 0u);
  EXPECT_EQ(label.GetInterface(u"Label"), &label);
  EXPECT_EQ(label.GetInterface(u"Control"), &label);
  EXPECT_EQ(label.GetInterface(u"Button"), nullptr);

  // Without a fixed height the label asks for the font height plus 4; a fixed height replaces that
  // sum entirely.
  EXPECT_EQ(label.EstimateItemSize({100, 100}).cy, host.TextHeight() + 4);
  label.SetFixedHeight(30);
  EXPECT_EQ(label.EstimateItemSize({100, 100}).cy, 30);

  // Focus shows only in keyboard-focus mode.
  UiEvent focus{kEventSetFocus};
  label.DoEvent(focus);
  EXPECT_FALSE(label.IsFocused());
  // The same event is sent again, so the manager's mode is the one thing that differs between the
  // two results.
  manager.keyboard_focus = true;
  label.DoEvent(focus);
  EXPECT_TRUE(label.IsFocused());
}

TEST(LabelControl, AccessibilityNode) {
  struct Case {
    const char16_t* accessibility_name;
    const char16_t* text;
    bool effects;
    const char16_t* want;  // null: no name
  } const cases[] = {
      {u"", u"", false, nullptr},
      {u"Caption", u"", false, u"Caption"},
      {u"", u"Saved", false, u"Saved"},
      // The shown text replaces the accessibility name.
      {u"Caption", u"Saved", false, u"Saved"},
      // With the effects on the text is the effect text.
      {u"Caption", u"Glow", true, u"Glow"},
  };
  FakePaintManager manager;
  for (const Case& c : cases) {
    CLabelUI label;
    label.SetManager(&manager, nullptr, false);
    label.SetAccessibilityName(c.accessibility_name);
    // The switch has to precede SetText, or the "Glow" case would fill the control text and leave
    // the shown effect text empty.
    label.SetEnabledEffect(c.effects);
    label.SetText(c.text);
    AxNodeData data;
    label.GetAxNodeData(&data);
    const std::string where = CUiString(c.text).ToUtf8();
    EXPECT_EQ(data.role, kAxRoleStaticText) << where;
    CUiString name;
    // A label with neither text nor accessibility name has no name attribute at all, rather than
    // an empty one.
    EXPECT_EQ(data.GetStringAttribute(kAxStrName, &name), c.want != nullptr) << where;
    if (c.want != nullptr) {
      EXPECT_EQ(name, c.want) << where;
    }
    EXPECT_FALSE(data.GetStringAttribute(kAxStrValue, &name)) << where;
  }
  CLabelUI label;
  label.SetManager(&manager, nullptr, false);
  manager.focus = &label;
  AxNodeData focused;
  label.GetAxNodeData(&focused);
  EXPECT_TRUE(focused.HasState(kAxStateFocused) && focused.HasState(kAxStateFocusable));
  // Focus is withdrawn before the label is disabled, so the zero below shows that a disabled label
  // is not even focusable.
  manager.focus = nullptr;
  label.SetEnabled(false);
  AxNodeData disabled;
  label.GetAxNodeData(&disabled);
  EXPECT_EQ(disabled.states, 0u);
}

// Class names cannot be derived from tags: "Label" gives "LabelUI" but "ImageButton" gives
// "CImageButtonUI". Tags are case-sensitive, so "label" creates nothing. The caller owns each
// created control.
TEST(StandardControls, OneCallFillsTheTagTable) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  RegisterStandardControls();
  struct Case {
    const char16_t* tag;
    const char16_t* class_name;
  } const cases[] = {{u"Label", u"LabelUI"},
                     {u"Button", u"ButtonUI"},
                     {u"Option", u"OptionUI"},
                     {u"CheckBox", u"CheckBoxUI"},
                     {u"ScrollBar", u"ScrollBarUI"},
                     {u"Text", u"TextUI"},
                     {u"Progress", u"ProgressUI"},
                     {u"Slider", u"SliderUI"},
                     {u"ImageButton", u"CImageButtonUI"},
                     {u"RelativeLayout", u"CRelativeLayoutUI"}};
  for (const Case& c : cases) {
    CControlUI* control = CreateBuiltInControl(c.tag);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(std::u16string(control->GetClass()), c.class_name);
    delete control;
  }
  EXPECT_EQ(CreateBuiltInControl(u"label"), nullptr);
  EXPECT_NE(GetScrollBarFactory(), nullptr);
  EXPECT_NE(GetControlGdiHelpers(), nullptr);
  // The registered factory would outlive this test, so it is taken out again.
  SetScrollBarFactory(nullptr);
}

}  // namespace
}  // namespace UiLib
