/*
 * Checks how a control turns attribute strings into state: numbers, words, colours, attribute
 * lists and references to strings, styles and theme images. Text goes in through SetAttribute or
 * ApplyAttributeList, and the result is read back through the getters or from what the fake paint
 * manager recorded. The fixture sets process-wide state (DPI, module instance, language) before it
 * attaches its control, and resets the DPI, the themes and the file reader afterwards. Theme tests
 * call UseTheme before they touch a style or image. The last test covers the parent chain and the
 * relayout and repaint requests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/UiLib/Core/resources/theme.h"

namespace UiLib {
namespace {

// Copies into a std::u16string so that EXPECT_EQ compares the characters and not two pointers.
std::u16string Text(const CUiString& s) { return s.GetData(); }

// A styled subclass, as buttons and labels are.
class StyledControl : public CControlUI {
 public:
  // Matches the Style id "class_style" in the themes below; this is the style that
  // ApplyDefaultStyle looks up.
  const char16_t* GetDefaultStyleName() const override { return u"class_style"; }
  void SetAttribute(const char16_t* name, const char16_t* value) override {
    // Styles and theme images apply their attributes through this virtual method too, so the
    // counts show how often a style really ran and not just the calls a test makes itself.
    ++set_count[name];
    CControlUI::SetAttribute(name, value);
  }
  std::map<std::u16string, int> set_count;
};

class ControlAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CPaintManagerUI::SetResourceLanguageChinese();
    control_.SetManager(&manager_, nullptr, false);
  }
  void TearDown() override {
    // The DPI is shared by the whole process, so a test that raised it must not leak its scale
    // into the next one. This runs before the members are destroyed, so theme_ still exists while
    // the process themes are released.
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    ReleaseProcessThemes();
    SetThemeFileReader(nullptr);
  }
  // Serves one theme file and makes it the global theme.
  void UseTheme(std::string xml) {
    // The reader ignores the path and hands out the same text for any file. The text is captured
    // by value because the reader stays installed after this function has returned.
    SetThemeFileReader([xml](const CUiString&, std::string* bytes) {
      *bytes = xml;
      return true;
    });
    // A failure here leaves only this helper, so the global theme is then not switched.
    ASSERT_TRUE(theme_.Load(CUiString(u"theme.xml")));
    UseDefaultThemeAsGlobal(&theme_);
  }

  // Declared before control_ and so destroyed after it: a control reports its own destruction to
  // its manager.
  testing::FakePaintManager manager_;
  CControlUI control_;
  Theme theme_;
};

// A "pos" list is left, top, right, bottom, and the size comes from the differences: -2 - (-10) =
// 8 wide and 25 - 5 = 20 high.
TEST_F(ControlAttributes, GeometryNumbers) {
  control_.SetAttribute(u"pos", u"-10,5,-2,25");
  EXPECT_EQ(control_.GetFixedXY().cx, -2);  // the right offset, the left being negative
  EXPECT_EQ(control_.GetFixedXY().cy, 5);
  EXPECT_EQ(control_.GetFixedWidth(), 8);
  EXPECT_EQ(control_.GetFixedHeight(), 20);

  // A size word changes only the mode; the number 8 from "pos" stays stored. A plain number
  // switches the mode back to fixed, and 0 counts as a number like any other.
  control_.SetAttribute(u"width", u"wrap_content");
  EXPECT_EQ(control_.GetWidthMode(), kSizeWrapContent);
  EXPECT_EQ(control_.GetFixedWidth(), 8);
  control_.SetAttribute(u"width", u"0");
  EXPECT_EQ(control_.GetWidthMode(), kSizeFixed);
  EXPECT_EQ(control_.GetFixedWidth(), 0);

  // A negative minimum is not kept; it reads back as 0.
  control_.SetAttribute(u"minwidth", u"-5");
  EXPECT_EQ(control_.GetMinWidth(), 0);
  control_.SetAttribute(u"relativepos", u"10,20,30,40");
  EXPECT_TRUE(control_.IsRelativePos());
  EXPECT_EQ(control_.GetRelativePos().zoom_y, 40);
  control_.SetAttribute(u"pos", u"1,2");  // short lists stop at the terminator
  EXPECT_EQ(control_.GetFixedWidth(), 0);
}

// 144 DPI is a scale of 1.5, and halves round up: 2 becomes 3, and 1 becomes 1.5 and then 2.
TEST_F(ControlAttributes, ScaledNumbersAt144Dpi) {
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  control_.SetAttribute(u"bordersize", u"1,0,1,0");
  // A single number sets the uniform width and clears the four sides set just before, which is why
  // the left side reads 0.
  control_.SetAttribute(u"bordersize", u"2");
  EXPECT_EQ(control_.GetBorderSize(), 3);
  EXPECT_EQ(control_.GetBorderRect().left, 0);
  control_.SetAttribute(u"bordersize", u"1,0,1,0");
  const RECT sides = control_.GetBorderRect();
  EXPECT_EQ(sides.left, 2);
  EXPECT_EQ(sides.top, 0);
  EXPECT_EQ(sides.right, 2);
  EXPECT_EQ(sides.bottom, 0);
  EXPECT_EQ(control_.GetBorderSize(), 3);  // the uniform width stays

  // A "px" suffix keeps a number out of the scaling, entry by entry: 2 becomes 3, 2px stays 2 and
  // 4 becomes 6.
  control_.SetAttribute(u"padding", u"2,2px,4,4px");
  EXPECT_EQ(control_.GetPadding().left, 3);
  EXPECT_EQ(control_.GetPadding().top, 2);
  EXPECT_EQ(control_.GetPadding().right, 6);
  control_.SetAttribute(u"borderround", u"4,6");
  EXPECT_EQ(control_.GetBorderRound().cx, 6);
  EXPECT_EQ(control_.GetBorderRound().cy, 9);
  // Circle mode replaces the explicit radius, so the 6 stored just before is reset to 0.
  control_.SetAttribute(u"borderroundcircle", u"true");
  EXPECT_EQ(control_.GetCornerMode(), kCornerCircle);
  EXPECT_EQ(control_.GetBorderRound().cx, 0);
}

TEST_F(ControlAttributes, WordsFlagsAndColours) {
  // Each expected value joins one horizontal bit (1, 2 or 4) with one vertical bit (8, 16 or 32).
  // A direction that is not named falls back to 1 or 8, so "bottom" gives 1 | 32 and the empty
  // string 1 | 8.
  struct Case {
    const char16_t* value;
    uint32_t gravity;
  } gravities[] = {
      {u"right vcenter", 4 | 16}, {u"left right", 4 | 8},  // "right" is tested after "left"
      {u"bottom", 1 | 32},        {u"hcenter|vcenter", 2 | 16}, {u"", 1 | 8},
  };
  for (const Case& c : gravities) {
    CControlUI control;
    control.SetAttribute(u"layout_gravity", c.value);
    EXPECT_EQ(control.GetLayoutGravity(), c.gravity) << CUiString(c.value).ToUtf8();
  }
  // The words are combined into one value, while the access key below is read as a decimal number
  // and not as a character.
  control_.SetAttribute(u"acckeymodifier", u"ctrl+shift");
  EXPECT_EQ(control_.GetAccessKeyModifiers(), 6u);
  control_.SetAttribute(u"acckey", u"65");
  EXPECT_EQ(control_.GetAccessKey(), 65);

  control_.SetAttribute(u"enabled", u"True");  // only the exact "true" is true
  EXPECT_FALSE(control_.IsEnabled());
  // The marker <n> stands for a line break and is stored as carriage return plus line feed.
  control_.SetAttribute(u"tooltip", u"a<n>b");
  EXPECT_EQ(Text(control_.GetToolTip()), u"a\r\nb");
  // Only the first character of the value is used.
  control_.SetAttribute(u"shortcut", u"Qx");
  EXPECT_EQ(control_.GetShortcut(), u'Q');
  control_.SetAttribute(u"virtualwnd", u"page");
  EXPECT_TRUE(manager_.virtual_windows);
  control_.SetAttribute(u"nextfocus", u"ok");
  ASSERT_EQ(manager_.next_focus_targets.size(), 1u);
  control_.SetAttribute(u"nextfocusleft", u"left");
  EXPECT_EQ(Text(control_.GetNextFocusLeft()), u"left");
  EXPECT_EQ(manager_.next_focus_targets.size(), 1u);  // directional names are only stored

  // Colours invalidate only when they change.
  control_.SetAttribute(u"visible", u"true");
  // Cleared after "visible" is set, so that only the colour changes below are counted.
  manager_.invalidated.clear();
  // Both names write the same colour, and the leading # is optional. The second call therefore
  // changes nothing and adds no repaint, which leaves one in total.
  control_.SetAttribute(u"bkcolor", u"#FF102030");
  control_.SetAttribute(u"bkcolor1", u"FF102030");
  EXPECT_EQ(control_.GetBkColor().GetColor(), 0xFF102030u);
  EXPECT_EQ(manager_.invalidated.size(), 1u);
  // A colour reference is kept as a key. The highlight colour for tab focus is separate and keeps
  // its default.
  control_.SetAttribute(u"focusbordercolor", u"@color:focus");
  EXPECT_TRUE(control_.GetFocusBorderColor().HasKey());
  EXPECT_EQ(control_.GetTabFocusHighlightColor().GetColor(), kFocusFrameColor);
}

TEST_F(ControlAttributes, AttributeListsEndAtAnythingButOneBlank) {
  // Parsing stops at the first malformed spot, and what was read before it stays applied. So "a"
  // is set in each of the broken lists while the text stays empty. Blanks inside the quotes belong
  // to the value, as in "x y".
  struct Case {
    const char16_t* list;
    const char16_t* name;
    const char16_t* text;
  } cases[] = {
      {u"name=\"a\" text=\"b\"", u"a", u"b"}, {u"name=\"a\"  text=\"b\"", u"a", u""},  // two blanks
      {u"name=\"a\"\ttext=\"b\"", u"a", u""}, {u"name=\"a\" text=b", u"a", u""},
      {u"name=\"a\" text=\"b", u"a", u""},    {u"name=\"a\"text=\"b\"", u"a", u""},
      {u"name=\"x y\" ", u"x y", u""},
  };
  for (const Case& c : cases) {
    // A new control for each case, so that no name or text is left over from the list before.
    CControlUI control;
    control.ApplyAttributeList(c.list);
    EXPECT_EQ(Text(control.GetName()), c.name) << CUiString(c.list).ToUtf8();
    EXPECT_EQ(Text(control.GetText()), c.text) << CUiString(c.list).ToUtf8();
  }
}

TEST_F(ControlAttributes, StringReferences) {
  control_.SetAttribute(u"text", u"@str:100");
  EXPECT_EQ(Text(control_.GetText()), u"中文 100");
  // With a name in front, the number after the last colon is still the id that counts.
  control_.SetAttribute(u"tooltip", u"@str:title:100");
  EXPECT_EQ(Text(control_.GetToolTip()), u"中文 100");
  control_.SetAttribute(u"text", u"@str:12");  // no such string: the text becomes empty
  EXPECT_TRUE(control_.GetText().IsEmpty());
  // Unlike "text", an accessibility name that cannot be resolved keeps the reference as it was
  // written.
  control_.SetAttribute(u"accessibilityname", u"@str:12");
  EXPECT_EQ(Text(control_.GetAccessibilityName()), u"@str:12");
  control_.SetAttribute(u"accessibilityvalue", u"@str:100");
  EXPECT_EQ(Text(control_.GetAccessibilityValue()), u"中文 100");
  control_.SetAttribute(u"text", u"@str:title");  // a name alone is no id
  EXPECT_EQ(Text(control_.GetText()), u"@str:title");
}

TEST_F(ControlAttributes, StylesAndThemeImages) {
  UseTheme(R"(<T>
    <Style id="class_style" width="10"/>
    <Style id="base" height="7"/>
    <Style id="big" parent="@style:base" width="30"/>
    <MultiStatusImage id="check" normalimage="n.png" bkimage="b.png"/>
  </T>)");
  StyledControl control;
  control.SetManager(&manager_, nullptr, false);
  control.ApplyDefaultStyle();
  // The second call does nothing, so the width of the class style is counted once.
  control.ApplyDefaultStyle();
  EXPECT_EQ(control.set_count[u"width"], 1);
  EXPECT_EQ(control.GetFixedWidth(), 10);

  control.SetAttribute(u"style", u"big");  // no prefix: ignored
  EXPECT_TRUE(control.GetStyle().IsEmpty());
  // Trace of the width: 10 from ApplyDefaultStyle, 10 again because a new style starts from the
  // class style, then 30 from "big". That makes three calls. The height 7 comes from the parent
  // "base".
  control.SetAttribute(u"style", u"@style:big");
  EXPECT_EQ(Text(control.GetStyle()), u"big");
  // The class style first, then the style with its parent.
  EXPECT_EQ(control.GetFixedWidth(), 30);
  EXPECT_EQ(control.GetFixedHeight(), 7);
  EXPECT_EQ(control.set_count[u"width"], 3);

  // A list that is only a style reference applies that style instead of being parsed as
  // name="value" pairs.
  control.ApplyAttributeList(u"@style:base");
  EXPECT_EQ(Text(control.GetStyle()), u"base");
  control.SetAttribute(u"style", u"@style:unknown");
  EXPECT_EQ(control.GetFixedHeight(), 7);

  // The attributes of the theme image are set on the control one by one, so bkimage arrives as if
  // it had been written there directly.
  control.SetAttribute(u"image", u"@image:check");
  EXPECT_EQ(Text(control.GetThemeImage()), u"check");
  EXPECT_EQ(Text(control.GetBkImage()), u"b.png");
  EXPECT_EQ(control.set_count[u"normalimage"], 1);
  control.SetAttribute(u"image", u"check");
  EXPECT_EQ(Text(control.GetThemeImage()), u"check");
}

// Each of these once recursed until the stack overflowed.
TEST_F(ControlAttributes, StylesAndImagesThatNameThemselvesApplyOnce) {
  // "self" and "loop" refer to themselves, while "a" and "b" refer to each other. A reference to
  // something already being applied is skipped, and the attributes around it still take effect:
  // width 12, b.png and width 21.
  UseTheme(R"(<T>
    <Style id="class_style" height="3"/>
    <Style id="self" style="@style:self" width="12"/>
    <MultiStatusImage id="loop" image="@image:loop" bkimage="b.png"/>
    <Style id="a" image="@image:b" width="21"/>
    <MultiStatusImage id="b" style="@style:a" normalimage="n.png"/>
  </T>)");
  StyledControl control;
  control.SetManager(&manager_, nullptr, false);
  control.SetAttribute(u"style", u"@style:self");
  EXPECT_EQ(control.GetFixedWidth(), 12);
  EXPECT_EQ(control.GetFixedHeight(), 3);
  control.SetAttribute(u"image", u"@image:loop");
  EXPECT_EQ(Text(control.GetBkImage()), u"b.png");
  control.ApplyAttributeList(u"@style:a");
  EXPECT_EQ(control.GetFixedWidth(), 21);
  EXPECT_EQ(Text(control.GetThemeImage()), u"b");
}

TEST_F(ControlAttributes, TreeQueriesAndRelayoutRequests) {
  CControlUI parent, child;
  parent.SetManager(&manager_, nullptr, false);
  child.SetManager(&manager_, &parent, true);
  EXPECT_TRUE(child.IsInitialized());
  EXPECT_TRUE(child.IsDescendantOf(&parent, false));
  // The second argument says whether a control counts as its own descendant.
  EXPECT_FALSE(child.IsDescendantOf(&child, false));
  EXPECT_TRUE(child.IsDescendantOf(&child, true));
  // The search begins at the control itself, so the child is found before its parent; a name that
  // nobody on the way up answers to gives null.
  EXPECT_EQ(child.FindInterfaceUpward(u"Control"), &child);
  EXPECT_EQ(child.FindInterfaceUpward(u"Button"), nullptr);
  parent.SetVirtualWnd(u"page");
  // The child has no virtual window name of its own and reports that of its parent.
  EXPECT_EQ(Text(child.GetVirtualWnd()), u"page");
  EXPECT_TRUE(child.SupportsCanvasDraw());
  // A plain control can draw on a canvas, but a subclass says no until it overrides this.
  EXPECT_FALSE(StyledControl().SupportsCanvasDraw());

  // A wrap_content child's text change relays out the parent; a fixed one only repaints.
  manager_.update_requests = 0;
  child.SetText(u"fixed");
  EXPECT_EQ(manager_.update_requests, 0);
  child.SetAttribute(u"width", u"wrap_content");
  // Reset again, because the switch to wrap_content may itself ask for a layout.
  manager_.update_requests = 0;
  child.SetText(u"wrapped");
  EXPECT_GT(manager_.update_requests, 0);

  // Hiding the focused control clears the manager's focus.
  manager_.focus = &child;
  child.SetVisible(false);
  EXPECT_EQ(manager_.focus, nullptr);
  manager_.invalidated.clear();
  child.Invalidate();
  EXPECT_TRUE(manager_.invalidated.empty());
}

}  // namespace
}  // namespace UiLib
