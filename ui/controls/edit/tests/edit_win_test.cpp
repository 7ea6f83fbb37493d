/*
 * Drives a real edit control, with its native window, against a fake paint manager in a small
 * top-level window. The window procedure reflects command and colour messages to the child, as the
 * control expects of its paint window. Focus opens the native window and the tests then send it
 * key and mouse messages directly, while Notes collects what the manager was told. Closing runs
 * through a posted message, so tests that wait for it pump the queue. The painting tests need no
 * native window and draw onto surfaces or into a recorder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/wait.h"
#include "ui/UiLib/Core/ax/tests/ax_test_support.h"
#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/layout/control_tags.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/edit/edit.h"
#include "ui/controls/edit/edit_wnd.h"
#include "ui/controls/register_controls.h"
#include "ui/controls/testing/control_test_support.h"

namespace UiLib {
namespace {

using testing::At;
using testing::FakePaintManager;
using testing::OneFontHost;
using testing::RecordingGdi;
using testing::Surface;
using Calls = std::vector<std::string>;

// The paint window's part: command and colour messages of a child go back to the child.
LRESULT CALLBACK ReflectingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // The child's handle comes in lparam; it is 0 for a command from a menu, which has no child to
  // go back to.
  if (msg == WM_COMMAND && lparam != 0) {
    return SendMessageW(reinterpret_cast<HWND>(lparam), CEditWnd::kReflectedCommand, wparam,
                        lparam);
  }
  if ((msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) && lparam != 0) {
    // The offset turns 0x0133 into 0x2133 and 0x0138 into 0x2138, the two reflected colour
    // messages of CEditWnd.
    return SendMessageW(reinterpret_cast<HWND>(lparam), msg + 0x2000, wparam, lparam);
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Each test calls this again. Registering the class a second time fails, but the name stays
// registered, so the result is not checked. The window is visible because a child counts as
// visible only under a visible parent.
HWND CreatePaintWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ReflectingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = u"EditTestPaintWindow";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, u"edit test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                         300, 120, nullptr, nullptr, wc.hInstance, nullptr);
}

// Takes what is queued and returns without waiting, so a message posted later needs another call.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// One enabled edit at {10,10,210,40}, 200 by 30 pixels, with the default padding. The pixel
// positions in the tests are counted from this rectangle.
class Edit : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed 96 dpi keeps the sizes and positions in the tests free of the screen's scaling.
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    manager_.gdi_host = &host_;
    manager_.window = CreatePaintWindow();
    ASSERT_NE(manager_.window, nullptr);
    // The native window closes itself when the keyboard focus leaves it, so the parent is brought
    // to the front first.
    SetForegroundWindow(manager_.window);
    edit_ = new CEditUI;
    edit_->SetManager(&manager_, nullptr, false);
    edit_->SetPos({10, 10, 210, 40});
  }
  // The control goes before its parent window, so its destructor still finds the native window to
  // destroy. A test that has deleted the control leaves null here, which delete ignores.
  void TearDown() override {
    delete edit_;
    DestroyWindow(manager_.window);
    Pump();
  }
  // The native window closes itself through a message it posts.
  ::testing::AssertionResult NativeWindowClosed() {
    return pavoke::testing::WaitFor("the native window to close", std::chrono::seconds(10), [&] {
      Pump();
      return edit_->GetNativeWindow() == nullptr;
    });
  }
  // The manager's part of focusing the control.
  HWND Focus() {
    // The fake manager is told by hand who has the focus, since the event alone only reaches the
    // control. The result is null if no native window was made.
    manager_.focus = edit_;
    UiEvent e{kEventSetFocus};
    edit_->Event(e);
    return edit_->GetNativeWindowHandle();
  }
  // Hands out the notifications since the last call and empties the list, so each expectation
  // covers just the step before it.
  std::vector<std::u16string> Notes() {
    std::vector<std::u16string> types;
    for (const auto& [sender, type, w] : manager_.notifications) {
      EXPECT_EQ(sender, edit_);
      types.push_back(type);
    }
    manager_.notifications.clear();
    return types;
  }
  // Sent messages skip the message loop, so nobody translates the key into a character; WM_CHAR is
  // sent by hand, and a ch of 0 leaves it out. The key-up value has a repeat count of 1 with the
  // two top bits set, as for a key that was down and is released.
  static void Key(HWND hwnd, UINT vk, char16_t ch) {
    SendMessageW(hwnd, WM_KEYDOWN, vk, 1);
    if (ch != 0) SendMessageW(hwnd, WM_CHAR, ch, 1);
    SendMessageW(hwnd, WM_KEYUP, vk, 0xC0000001);
  }
  static std::u16string WindowText(HWND hwnd) {
    char16_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
  }
  // The pointers return full 32-bit positions; the packed return value has only 16 bits for each.
  static std::pair<DWORD, DWORD> Selection(HWND hwnd) {
    DWORD start = 0, end = 0;
    SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

  OneFontHost host_;
  FakePaintManager manager_;
  CEditUI* edit_ = nullptr;
};

TEST_F(Edit, AttributesAndIdentity) {
  EXPECT_EQ(std::u16string(edit_->GetClass()), u"EditUI");
  EXPECT_EQ(edit_->GetInterface(u"Edit"), edit_);
  EXPECT_EQ(edit_->GetInterface(u"Label"), edit_);
  EXPECT_EQ(edit_->GetControlFlags(), 3u);
  EXPECT_EQ(edit_->GetTextPadding().left, 4);
  EXPECT_EQ(edit_->GetTextPadding().bottom, 3);
  EXPECT_EQ(edit_->GetBkColor().GetColor(), 0xFFFFFFFFu);
  EXPECT_EQ(edit_->GetMaxCharCount(), 255u);
  EXPECT_TRUE(edit_->IsSelectAllOnClick());

  // The attributes go through the same parser as a layout. The value password="1" is there to show
  // that it does not switch the mask on.
  edit_->ApplyAttributeList(
      u"readonly=\"true\" maxchar=\"12\" password=\"1\" focusselall=\"false\" "
      u"hinttext=\"Search\" hinttextcolor=\"#FF102030\" nativebkcolor=\"#FF405060\" "
      u"textcolor=\"#FF0000FF\"");
  EXPECT_TRUE(edit_->IsReadOnly());
  EXPECT_EQ(edit_->GetMaxCharCount(), 12u);
  EXPECT_FALSE(edit_->IsPasswordInput());  // only exactly "true"
  EXPECT_FALSE(edit_->IsSelectAllOnClick());
  EXPECT_EQ(edit_->GetHintText(), u"Search");
  EXPECT_EQ(edit_->GetHintTextColor().GetColor(), 0xFF102030u);
  EXPECT_EQ(edit_->GetNativeBackColor().GetColor(), 0xFF405060u);
  EXPECT_EQ(edit_->GetTextColor().GetColor(), 0xFF0000FFu);  // the label's
  edit_->SetAttribute(u"password", u"true");
  EXPECT_TRUE(edit_->IsPasswordInput());
  EXPECT_EQ(edit_->GetPasswordMask(), u'*');

  // "numberonly" toggles ES_NUMBER alone.
  edit_->SetAttribute(u"numberonly", u"true");
  EXPECT_EQ(edit_->GetNativeStyle(), static_cast<uint32_t>(ES_NUMBER));
  edit_->SetAttribute(u"numberonly", u"false");
  EXPECT_EQ(edit_->GetNativeStyle(), 0u);

  // A height from the font without a fixed height.
  EXPECT_EQ(edit_->GetFixedSize().cy, host_.TextHeight() + 6);
  // A fixed height replaces the one worked out from the font.
  edit_->SetFixedHeight(40);
  EXPECT_EQ(edit_->GetFixedSize().cy, 40);

  edit_->SetEnabled(false);
  EXPECT_EQ(edit_->GetControlFlags(), 0u);

  // The tag "Edit" is known to the factory only after the controls are registered. The control
  // made has no parent, so the test deletes it.
  RegisterStandardControls();
  CControlUI* made = CreateBuiltInControl(u"Edit");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::u16string(made->GetClass()), u"EditUI");
  delete made;
}

TEST_F(Edit, FocusOpensTheNativeWindowOverTheTextArea) {
  // The border of 1 moves the native window in by one more pixel on every side, which the expected
  // rectangle below counts.
  edit_->ApplyAttributeList(u"text=\"hello\" maxchar=\"20\" readonly=\"true\" bordersize=\"1\"");
  HWND hwnd = Focus();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(GetParent(hwnd), manager_.window);
  EXPECT_EQ(GetFocus(), hwnd);
  EXPECT_EQ(WindowText(hwnd), u"hello");
  EXPECT_EQ(SendMessageW(hwnd, EM_GETLIMITTEXT, 0, 0), 20);
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)),
            host_.GetDefaultFontInfo()->font);
  // Exactly one call, and it switched the input method on.
  EXPECT_EQ(manager_.ime_calls, std::vector<bool>{true});

  // Inside padding and border, one font line high, centred.
  const int h = host_.TextHeight();
  // Left and right lose 4 of padding and 1 of border; top and bottom lose 3 and 1, which leaves 22
  // of the 30 pixels. With a font height of 16 the window would run from 17 to 33.
  const RECT expected{10 + 5, 10 + 4 + (22 - h) / 2, 210 - 5, 10 + 4 + (22 - h) / 2 + h};
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, manager_.window, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, expected.left);
  EXPECT_EQ(r.top, expected.top);
  EXPECT_EQ(r.right, expected.right);
  EXPECT_EQ(r.bottom, expected.bottom);

  // A second set focus keeps the same window; a move follows the control.
  UiEvent again{kEventSetFocus};
  // This takes the early return in DoEvent: the open window is shown again and none is created.
  edit_->Event(again);
  EXPECT_EQ(edit_->GetNativeWindowHandle(), hwnd);
  edit_->SetPos({20, 10, 220, 40});
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, manager_.window, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, expected.left + 10);

  // The window size event asks for the focus back after the layout.
  UiEvent size{kEventWindowSize};
  edit_->Event(size);
  // The control asks for the focus rather than taking it; the fake manager only records the
  // request.
  EXPECT_EQ(manager_.focus_needed, std::vector<CControlUI*>{edit_});

  // Losing the keyboard focus closes the window; the control paints again.
  manager_.invalidated.clear();
  // Moving the focus to the parent sends WM_KILLFOCUS to the native window, which posts its own
  // close.
  SetFocus(manager_.window);
  EXPECT_TRUE(NativeWindowClosed());
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(manager_.invalidated.empty());
}

TEST_F(Edit, NumberOnlyChangesOnlyThatStyleBit) {
  HWND plain = Focus();
  ASSERT_NE(plain, nullptr);
  // A window without the attribute is the measure, so the test does not have to know which other
  // bits the system sets.
  const LONG without = GetWindowLongW(plain, GWL_STYLE);
  SetFocus(manager_.window);
  ASSERT_TRUE(NativeWindowClosed());

  edit_->SetAttribute(u"numberonly", u"true");
  HWND number = Focus();
  ASSERT_NE(number, nullptr);
  // The exclusive or leaves the bits that differ between the two windows.
  EXPECT_EQ(GetWindowLongW(number, GWL_STYLE) ^ without, ES_NUMBER);
  // The style is added only after the window is created, so this also shows that the edit obeys it
  // then: the letter is refused and the digit goes in.
  SendMessageW(number, WM_CHAR, u'a', 1);
  SendMessageW(number, WM_CHAR, u'7', 1);
  EXPECT_EQ(WindowText(number), u"7");
}

TEST_F(Edit, PasswordNativeWindowMasksToo) {
  edit_->ApplyAttributeList(u"password=\"true\" text=\"secret\"");
  HWND hwnd = Focus();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(SendMessageW(hwnd, EM_GETPASSWORDCHAR, 0, 0), u'*');
  // Only the display is masked; reading the window's text inside the same process gives the real
  // characters.
  EXPECT_EQ(WindowText(hwnd), u"secret");
}

TEST_F(Edit, TypingThroughTheNativeWindow) {
  edit_->SetText(u"ab");
  HWND hwnd = Focus();
  ASSERT_NE(hwnd, nullptr);
  // A newly opened window has its caret at 0, so the caret is set behind "ab" to let the next
  // character append.
  SendMessageW(hwnd, EM_SETSEL, 2, 2);

  Key(hwnd, 'C', u'c');
  EXPECT_EQ(edit_->GetText(), u"abc");
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"textchanged"});

  // Enter: "return", nothing inserted.
  Key(hwnd, VK_RETURN, u'\r');
  // The window swallows both the key and the character, so the text stays as it was.
  EXPECT_EQ(WindowText(hwnd), u"abc");
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"return"});
  // No character is sent with Tab: the notification comes from the key message alone.
  Key(hwnd, VK_TAB, 0);
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"tab"});

  // Backspace away from 0 deletes.
  Key(hwnd, VK_BACK, u'\b');
  EXPECT_EQ(edit_->GetText(), u"ab");
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"textchanged"});

  // At 0 of a non-empty text: the notification, nothing deleted.
  SendMessageW(hwnd, EM_SETSEL, 0, 0);
  Key(hwnd, VK_BACK, u'\b');
  EXPECT_EQ(WindowText(hwnd), u"ab");
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"favSearchDelItem"});

  // A selection from 0 is not "at 0".
  SendMessageW(hwnd, EM_SETSEL, 0, 1);
  // The packed selection is 0x10000 and not 0, so there is no special notification; the character
  // deletes the selected "a".
  Key(hwnd, VK_BACK, u'\b');
  EXPECT_EQ(edit_->GetText(), u"b");
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"textchanged"});

  // The control's text goes to the window; an empty text at 0 reports too.
  edit_->SetText(u"");
  EXPECT_EQ(WindowText(hwnd), u"");
  // Drops the "textchanged" that SetText has just caused, so that only the key is judged next.
  Notes();
  Key(hwnd, VK_BACK, u'\b');
  EXPECT_EQ(Notes(), std::vector<std::u16string>{u"favSearchDelItem"});

  // The limit follows while editing.
  edit_->SetMaxCharCount(2);
  // Turns the letter into its virtual key, "x" into "X" for example. The text is empty before the
  // loop, so two characters fit and the "z" is refused.
  for (char16_t c : std::u16string(u"xyz")) Key(hwnd, c - u'a' + 'A', c);
  EXPECT_EQ(edit_->GetText(), u"xy");
}

TEST_F(Edit, ClickSelectsAllOrPlacesTheCaret) {
  edit_->SetText(u"hello");
  HWND hwnd = Focus();
  ASSERT_NE(hwnd, nullptr);
  // A caret in the middle makes sure that the full selection found below comes from the click.
  SendMessageW(hwnd, EM_SETSEL, 1, 1);
  UiEvent down = At(kEventButtonDown, 200, 25);
  edit_->Event(down);
  EXPECT_EQ(Selection(hwnd), std::make_pair(DWORD{0}, DWORD{5}));
  EXPECT_EQ(manager_.captures_released, 1);

  edit_->SetAttribute(u"focusselall", u"false");
  // 14 is the control's left edge of 10 plus the padding of 4, so the native window gets x 0 and
  // puts the caret before the "h".
  UiEvent left = At(kEventButtonDown, 14, 25);
  edit_->Event(left);
  // Ends the press in the native edit, which otherwise would keep the mouse captured.
  SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(Selection(hwnd), std::make_pair(DWORD{0}, DWORD{0}));
  // 205 becomes 191 in the native window, well behind the end of "hello", so the caret lands at 5.
  UiEvent right = At(kEventButtonDown, 205, 25);
  edit_->Event(right);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(Selection(hwnd), std::make_pair(DWORD{5}, DWORD{5}));

  // A double click in the native window selects everything.
  SendMessageW(hwnd, WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_EQ(Selection(hwnd), std::make_pair(DWORD{0}, DWORD{5}));

  // Focused but no longer editing: a click opens the window again with all selected.
  SetFocus(manager_.window);
  ASSERT_TRUE(NativeWindowClosed());
  UiEvent flag{kEventSetFocus};
  // Calling the base directly skips the edit's own handling, which would open the window at once.
  edit_->CControlUI::DoEvent(flag);  // the focus flag alone
  UiEvent focused{kEventButtonDown};
  // The point has to lie inside the control, as the full selection on reopening depends on it. It
  // happens here although "focusselall" is still "false".
  focused.ptMouse = {50, 20};
  edit_->Event(focused);
  HWND reopened = edit_->GetNativeWindowHandle();
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Selection(reopened), std::make_pair(DWORD{0}, DWORD{5}));
}

TEST_F(Edit, HidingEndsEditing) {
  HWND hwnd = Focus();
  ASSERT_NE(hwnd, nullptr);
  edit_->SetVisible(false);
  EXPECT_EQ(manager_.focus, nullptr);
  // The window is hidden at once but closes only when its posted message is handled, hence the
  // wait below.
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(NativeWindowClosed());
  EXPECT_FALSE(IsWindow(hwnd));

  // Hidden by its container, too.
  edit_->SetVisible(true);
  hwnd = Focus();
  ASSERT_NE(hwnd, nullptr);
  // Only the focus is checked here; if the native window is still open at the end, deleting the
  // control in TearDown destroys it.
  edit_->SetInternVisible(false);
  EXPECT_EQ(manager_.focus, nullptr);
}

TEST_F(Edit, DeletingTheControlWhileEditingDestroysTheWindow) {
  HWND hwnd = Focus();
  ASSERT_NE(hwnd, nullptr);
  delete edit_;
  // Keeps TearDown from deleting the control a second time.
  edit_ = nullptr;
  EXPECT_FALSE(IsWindow(hwnd));
  // Losing the focus during destruction may have left a close in the queue; handling the queue now
  // must not reach the deleted control.
  Pump();
}

TEST_F(Edit, NativeBackgroundBrushOnlyWhenSet) {
  HWND hwnd = Focus();
  ASSERT_NE(hwnd, nullptr);
  HDC dc = GetDC(hwnd);
  // The message goes to the paint window and comes back reflected, the way the system's own
  // request travels. A result of 0 means that no brush was given.
  EXPECT_EQ(SendMessageW(manager_.window, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(hwnd)),
            0);
  edit_->ApplyAttributeList(u"nativebkcolor=\"#80102030\" textcolor=\"#FF0000C0\"");
  const LRESULT brush = SendMessageW(manager_.window, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(hwnd));
  ASSERT_NE(brush, 0);
  LOGBRUSH info{};
  // Reads the colour back out of the brush itself. The alpha of 0x80 has no part in it.
  GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof info, &info);
  EXPECT_EQ(info.lbColor, RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0xC0));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  // The same handle must come back, since the window makes its brush once and keeps it.
  EXPECT_EQ(SendMessageW(manager_.window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(hwnd)),
            brush);
  ReleaseDC(hwnd, dc);
}

TEST_F(Edit, PasswordPaintsTheMask) {
  manager_.font_color = 0xFF0000C0;
  // Each call draws onto a new surface, so the pictures can be compared whole.
  auto paint = [&](const char16_t* text, bool password) {
    auto s = std::make_unique<Surface>(220, 50);
    edit_->SetText(text);
    edit_->SetPasswordInput(password);
    edit_->PaintTextGdi(s->dc());
    return s;
  };
  auto masked = paint(u"abc", true);
  auto stars = paint(u"***", false);
  auto plain = paint(u"abc", false);
  const RECT area{0, 0, 220, 50};
  EXPECT_GT(masked->Count(0x0000C0, area), 10);
  // The masked "abc" has to match a plain "***" pixel for pixel; a trace of the real letters would
  // show up as a difference.
  EXPECT_EQ(std::vector<uint32_t>(masked->pixels(), masked->pixels() + 220 * 50),
            std::vector<uint32_t>(stars->pixels(), stars->pixels() + 220 * 50));
  EXPECT_NE(std::vector<uint32_t>(masked->pixels(), masked->pixels() + 220 * 50),
            std::vector<uint32_t>(plain->pixels(), plain->pixels() + 220 * 50));
  // Inside the padding only.
  EXPECT_EQ(masked->Ink({0, 0, 14, 50}), 0);
}

TEST_F(Edit, HintWhenEmptyAndDisabledColour) {
  manager_.font_color = 0xFF0000C0;
  manager_.disabled_color = 0xFF00A000;
  edit_->SetHintText(u"Search");
  Surface hint(220, 50);
  edit_->PaintTextGdi(hint.dc());
  // 0x818181 is the default hint colour without its alpha. Counting more than a few pixels allows
  // for smoothed glyph edges in other shades.
  EXPECT_GT(hint.Count(0x818181, {0, 0, 220, 50}), 10);
  EXPECT_EQ(hint.Count(0x0000C0, {0, 0, 220, 50}), 0);

  edit_->SetText(u"Wq");
  Surface text(220, 50);
  edit_->PaintTextGdi(text.dc());
  // Any text at all replaces the hint; the two are never drawn together.
  EXPECT_EQ(text.Count(0x818181, {0, 0, 220, 50}), 0);
  EXPECT_GT(text.Count(0x0000C0, {0, 0, 220, 50}), 10);

  edit_->SetEnabled(false);
  Surface disabled(220, 50);
  edit_->PaintTextGdi(disabled.dc());
  EXPECT_GT(disabled.Count(0x00A000, {0, 0, 220, 50}), 10);
}

TEST_F(Edit, StateImagesAndMouseStates) {
  RecordingGdi gdi;
  edit_->ApplyAttributeList(
      u"normalimage=\"normal\" hotimage=\"hot\" focusedimage=\"focused\" "
      u"disabledimage=\"missing-disabled\"");
  // The recorder notes which images are asked for, so no device context is needed.
  auto paint = [&] {
    gdi.calls.clear();
    edit_->PaintStatusImageGdi(nullptr);
    return gdi.TakeCalls();
  };
  EXPECT_EQ(paint(), Calls{"image:normal"});
  UiEvent enter = At(kEventMouseEnter, 20, 20);
  edit_->Event(enter);
  EXPECT_EQ(edit_->GetButtonState() & CEditUI::kStateHot, CEditUI::kStateHot);
  EXPECT_EQ(paint(), Calls{"image:hot"});
  UiEvent focus{kEventSetFocus};
  // The hot bit is still set at this point, so the next check shows that focused wins over hot.
  edit_->CControlUI::DoEvent(focus);  // the focus flag alone, no native window
  EXPECT_EQ(paint(), Calls{"image:focused"});
  // A disabled image that fails falls back to the normal one and is not tried again.
  edit_->SetEnabled(false);
  // Disabling clears the bit itself, since the mouse leaving would no longer be noticed.
  EXPECT_EQ(edit_->GetButtonState() & CEditUI::kStateHot, 0u);
  // The failed image is asked for once, then the normal one; the second paint no longer tries it
  // because its name has been emptied.
  EXPECT_EQ(paint(), (Calls{"image:missing-disabled", "image:normal"}));
  EXPECT_EQ(paint(), Calls{"image:normal"});

  // Disabled: clicks and focus do nothing; the cursor is the I-beam only when enabled.
  UiEvent down = At(kEventButtonDown, 20, 20);
  edit_->Event(down);
  EXPECT_EQ(edit_->GetNativeWindow(), nullptr);
  // The click returns before the capture is released, so a disabled control leaves the manager
  // alone.
  EXPECT_EQ(manager_.captures_released, 0);
}

TEST_F(Edit, AccessibilityNode) {
  auto node = [&] {
    AxNodeData data;
    edit_->GetAxNodeData(&data);
    return data;
  };
  AxNodeData empty = node();
  CUiString out;
  EXPECT_EQ(empty.role, kAxRoleTextField);
  // With neither hint nor text there is no name and no value at all, rather than empty ones.
  EXPECT_FALSE(empty.GetStringAttribute(kAxStrName, &out));
  EXPECT_FALSE(empty.GetStringAttribute(kAxStrValue, &out));
  EXPECT_TRUE(empty.HasState(kAxStateFocusable));
  EXPECT_FALSE(empty.HasState(kAxStateFocused));

  // The base names it by its text (not the label's record); the hint takes over the name.
  edit_->SetText(u"query");
  EXPECT_EQ(node().GetStringAttribute(kAxStrName), u"query");
  EXPECT_EQ(node().GetStringAttribute(kAxStrValue), u"query");
  edit_->SetHintText(u"Search");
  EXPECT_EQ(node().GetStringAttribute(kAxStrName), u"Search");
  EXPECT_EQ(node().GetStringAttribute(kAxStrValue), u"query");

  // Focused through the manager; disabled, not focusable.
  manager_.focus = edit_;
  EXPECT_TRUE(node().HasState(kAxStateFocused));
  manager_.focus = nullptr;
  edit_->SetEnabled(false);
  EXPECT_FALSE(node().HasState(kAxStateFocusable));
  edit_->SetEnabled(true);

  // A password reads as its mask, name and value alike.
  edit_->SetHintText(u"");
  edit_->SetText(u"secret");
  edit_->SetPasswordInput(true);
  const AxNodeData password = node();
  EXPECT_EQ(password.GetStringAttribute(kAxStrName), u"******");
  EXPECT_EQ(password.GetStringAttribute(kAxStrValue), u"******");
  // A name given explicitly is not the text, so it is kept and not replaced by the mask.
  edit_->SetAccessibilityName(u"Password");
  EXPECT_EQ(node().GetStringAttribute(kAxStrName), u"Password");
}

TEST_F(Edit, NativeWindowAnswersWithTheControlsObject) {
  // The accessibility call below hands out a COM object, so COM is started on this thread first.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  edit_->ApplyAttributeList(u"text=\"hello\" hinttext=\"Name\"");
  HWND hwnd = Focus();
  ASSERT_NE(hwnd, nullptr);
  IAccessible* acc = nullptr;
  // This sends WM_GETOBJECT to the native window, which answers with the control's object instead
  // of the system's own for an edit.
  ASSERT_EQ(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible,
                                       reinterpret_cast<void**>(&acc)),
            S_OK);
  const VARIANT self = testing::AxChildId(CHILDID_SELF);
  VARIANT role;
  VariantInit(&role);
  ASSERT_EQ(acc->get_accRole(self, &role), S_OK);
  EXPECT_EQ(V_I4(&role), ROLE_SYSTEM_TEXT);
  // Calls one of the string getters through a member pointer. The caller owns the returned string,
  // so it is copied and then freed.
  auto text = [&](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
    BSTR b = nullptr;
    if ((acc->*get)(self, &b) != S_OK) return std::u16string(u"<none>");
    std::u16string s(reinterpret_cast<const char16_t*>(b), SysStringLen(b));
    SysFreeString(b);
    return s;
  };
  // The name is the hint, which the native window was never given, so the answer must come from
  // the control.
  EXPECT_EQ(text(&IAccessible::get_accName), u"Name");
  EXPECT_EQ(text(&IAccessible::get_accValue), u"hello");
  // The object has to be released before COM is shut down.
  acc->Release();
  CoUninitialize();
}

}  // namespace
}  // namespace UiLib
