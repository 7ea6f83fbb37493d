// Tab and the input method in a skinned window of standard controls, under Wine: where Tab
// takes the focus, when a rich edit keeps it, and which focus owns the input method.
#include <gtest/gtest.h>

#include <string>

#include "ui/controls/rich_edit/rich_edit.h"
#include "ui/controls/testing/skin_window_test_support.h"

namespace UiLib {
namespace {

using testing::SkinWindow;

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="320,280">
  <VerticalLayout>
    <Button name="ok" text="OK" height="28"/>
    <CheckBox name="remember" text="Remember" height="28"/>
    <HorizontalLayout name="group" focusgroup="true" height="28">
      <Button name="left" text="Left" width="80"/>
      <Button name="right" text="Right" width="80"/>
    </HorizontalLayout>
    <Button name="after" text="After" height="28"/>
    <RichEdit name="notes" height="40"/>
    <RichEdit name="title" height="28" wanttab="false"/>
    <RichEdit name="fixed" height="28" readonly="true"/>
    <RichEdit name="secret" height="28" password="true"/>
    <Edit name="line" height="24"/>
  </VerticalLayout>
</Window>)";

class KeyboardFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(hwnd = wnd.Open(), nullptr);
    ASSERT_EQ(wnd.Focused(), "ok");
  }
  // Whether the paint window holds an input context, i.e. the input method is on.
  bool ImeOn() const {
    HIMC imc = ImmGetContext(hwnd);
    if (imc != nullptr) ImmReleaseContext(hwnd, imc);
    return imc != nullptr;
  }

  SkinWindow wnd{kLayout};
  HWND hwnd = nullptr;
};

TEST_F(KeyboardFocus, TabEntersAFocusGroupAtItsFirstChildFromEitherSide) {
  wnd.Press(VK_TAB);
  EXPECT_EQ(wnd.Focused(), "remember");
  wnd.Press(VK_TAB);
  EXPECT_EQ(wnd.Focused(), "left");
  // Inside the group the arrows move; Tab leaves it for the next stop.
  wnd.Press(VK_RIGHT);
  EXPECT_EQ(wnd.Focused(), "right");
  wnd.Press(VK_TAB);
  EXPECT_EQ(wnd.Focused(), "after");
  wnd.Press(VK_TAB, /*shift=*/true);
  EXPECT_EQ(wnd.Focused(), "left");
  wnd.Press(VK_TAB, /*shift=*/true);
  EXPECT_EQ(wnd.Focused(), "remember");
}

TEST_F(KeyboardFocus, ARichEditKeepsTabOnlyWhenItWantsIt) {
  struct Case {
    const char16_t* edit;
    std::string focus_after;
    std::u16string text_after;
  } cases[] = {
      {u"notes", "notes", u"a\t"},
      {u"title", "fixed", u"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CUiString(c.edit).ToUtf8());
    auto* edit = wnd.Find<CRichEditUI>(c.edit);
    ASSERT_NE(edit, nullptr);
    wnd.Click(edit);
    ASSERT_TRUE(edit->IsFocused());
    wnd.Press('A');
    wnd.Press(VK_TAB);
    EXPECT_EQ(wnd.Focused(), c.focus_after);
    EXPECT_EQ(std::u16string(edit->GetText().GetData()), c.text_after);
  }
}

TEST_F(KeyboardFocus, TheInputMethodIsOnOnlyWhileEditableTextHasTheFocus) {
  // A window that opens on a button takes no composition.
  EXPECT_FALSE(ImeOn());
  struct Case {
    const char16_t* control;
    bool ime;
  } cases[] = {
      {u"title", true},    // a rich edit
      {u"fixed", false},   // read-only
      {u"secret", false},  // a password field
      {u"line", true},     // an edit (its native window takes the typing)
      {u"ok", false},      // focus has left the text
      {u"notes", true},   {u"remember", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CUiString(c.control).ToUtf8());
    wnd.Click(wnd.Find(c.control));
    ASSERT_EQ(wnd.Focused(), CUiString(c.control).ToUtf8());
    EXPECT_EQ(ImeOn(), c.ime);
  }
  // Tab out of an edit switches it off too.
  wnd.Click(wnd.Find(u"title"));
  ASSERT_TRUE(ImeOn());
  wnd.Press(VK_TAB);
  ASSERT_EQ(wnd.Focused(), "fixed");
  EXPECT_FALSE(ImeOn());
}

}  // namespace
}  // namespace UiLib
