// The rich edit control in a real window under the engine's paint manager: what the window's
// input does to the text, how the control grows and scrolls, and what the screen shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/pixel_probe.h"
#include "testing/screen_capture_win.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/ui_engine.h"
#include "ui/controls/rich_edit/tests/rich_edit_test_support.h"

namespace UiLib {
namespace {

using testing::OneFontHost;
using testing::RichEditHostWnd;
using testing::RichEditWindow;
using testing::SetKeys;

constexpr int kWidth = 300;
constexpr int kHeight = 200;

class RichEditInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    StartUiEngine(GetModuleHandleW(nullptr), nullptr);
    SetKeys({});
  }
  void TearDown() override {
    SetKeys({});
    StopUiEngine();
  }

  // The rich edit over the top 120 pixels (or as high as its text with wrap_content), a
  // plain control below it.
  void Build(const RichEditWindow::Attributes& attrs, int x = 0, int y = 0, bool layered = false) {
    wnd = std::make_unique<RichEditHostWnd>(&fonts);
    ASSERT_NE(wnd->Create(nullptr, u"rich edit", WS_POPUP | WS_VISIBLE, layered ? WS_EX_TOPMOST : 0,
                          x, y, kWidth, kHeight),
              nullptr);
    if (layered) wnd->pm.SetLayered(true);
    auto* root = new CVerticalLayoutUI();
    root->SetBkColor(ThemeColorValue(0xFFFFFFFFu));
    edit = new CRichEditUI();
    edit->SetFixedHeight(120);
    for (const auto& [name, value] : attrs) edit->SetAttribute(name, value);
    below = new CControlUI();
    root->Add(edit);
    root->Add(below);
    wnd->pm.AttachDialog(root);
    wnd->Paint();
    ASSERT_NE(edit->GetTextHost(), nullptr);
  }
  POINT ScrollPos() const {
    POINT pos{};
    edit->SendTextMessage(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&pos), nullptr);
    return pos;
  }
  std::pair<int, int> Zoom() const {
    int numerator = 0;
    int denominator = 0;
    edit->SendTextMessage(EM_GETZOOM, reinterpret_cast<WPARAM>(&numerator),
                          reinterpret_cast<LPARAM>(&denominator), nullptr);
    return {numerator, denominator};
  }
  static std::u16string Lines(int n) {
    std::u16string text;
    for (int i = 0; i < n; ++i)
      text += (i == 0 ? u"line " : u"\rline ") + std::u16string(1, u'a' + i);
    return text;
  }

  OneFontHost fonts;
  std::unique_ptr<RichEditHostWnd> wnd;
  CRichEditUI* edit = nullptr;
  CControlUI* below = nullptr;
};

TEST_F(RichEditInWindow, KeysReachTheTextOnlyWhileFocused) {
  Build({{u"wanttab", u"false"}, {u"wantreturn", u"false"}});
  // Once when the host was made.
  EXPECT_EQ(wnd->Count(u"textchanged"), 1);
  wnd->pm.SetFocus(nullptr);
  wnd->Send(WM_CHAR, 'x', 1);
  EXPECT_EQ(std::u16string(edit->GetText().GetData()), u"");
  edit->SetFocus();
  ASSERT_TRUE(edit->IsFocused());
  wnd->Send(WM_CHAR, 'a', 1);
  wnd->Send(WM_CHAR, 'b', 1);
  EXPECT_EQ(wnd->Count(u"textchanged"), 3);
  // Tab and Enter are not the text's: Enter becomes "return".
  wnd->Send(WM_CHAR, '\t', 1);
  wnd->Send(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(std::u16string(edit->GetText().GetData()), u"ab");
  EXPECT_EQ(wnd->Count(u"return"), 1);
  EXPECT_EQ(wnd->Count(u"textchanged"), 3);
}

TEST_F(RichEditInWindow, CtrlWheelZoomsTheTextAndAPlainWheelScrollsIt) {
  Build({{u"vscrollbar", u"true"}, {u"autovscroll", u"true"}});
  edit->SetText(Lines(30).c_str());
  wnd->Paint();
  ASSERT_NE(edit->GetVerticalScrollBar(), nullptr);
  ASSERT_TRUE(edit->GetVerticalScrollBar()->IsVisible());
  const auto zoom = Zoom();
  // The plain wheel goes to the container, which scrolls the text a line.
  wnd->Wheel(50, 50, -WHEEL_DELTA, 0);
  const POINT scrolled = ScrollPos();
  EXPECT_GT(scrolled.y, 0);
  EXPECT_EQ(Zoom(), zoom);
  // Ctrl+wheel is the text's own: it zooms and does not scroll.
  SetKeys({VK_CONTROL});
  wnd->Wheel(50, 50, WHEEL_DELTA, MK_CONTROL);
  SetKeys({});
  EXPECT_NE(Zoom(), zoom);
  EXPECT_EQ(ScrollPos().y, scrolled.y);
  // Over the other control the wheel is not the text's at all.
  const auto zoomed = Zoom();
  SetKeys({VK_CONTROL});
  wnd->Wheel(50, 160, WHEEL_DELTA, MK_CONTROL);
  SetKeys({});
  EXPECT_EQ(Zoom(), zoomed);
}

TEST_F(RichEditInWindow, ADragThatLeavesTheControlEndsWithTheButton) {
  Build({});
  edit->SetText(Lines(3).c_str());
  wnd->Paint();
  CTxtWinHost* host = edit->GetTextHost();
  wnd->Send(WM_MOUSEMOVE, 0, MAKELPARAM(1, 5));
  wnd->Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
  EXPECT_TRUE(edit->IsFocused());
  EXPECT_TRUE(host->HasCapture());
  // The text takes the window's capture through the manager.
  EXPECT_TRUE(wnd->pm.IsCaptured());
  EXPECT_EQ(GetCapture(), wnd->GetHWND());
  wnd->Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 160));
  wnd->Send(WM_LBUTTONUP, 0, MAKELPARAM(150, 160));
  EXPECT_FALSE(host->HasCapture());
  EXPECT_FALSE(wnd->pm.IsCaptured());
  EXPECT_EQ(GetCapture(), nullptr);
  CHARRANGE range{};
  edit->GetSel(&range);
  EXPECT_EQ(range.cpMin, 0);
  // Past the last line: the selection takes the final paragraph mark too.
  EXPECT_GE(range.cpMax, edit->GetTextLength());
}

TEST_F(RichEditInWindow, WrapContentGrowsToTheMaximumThenShowsTheBar) {
  Build({{u"height", u"wrap_content"}, {u"maxheight", u"60"}, {u"vscrollbar", u"true"}});
  CScrollBarBase* bar = edit->GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  std::vector<int> heights;
  std::vector<bool> bars;
  for (int lines = 1; lines <= 8; ++lines) {
    edit->SetText(Lines(lines).c_str());
    wnd->Paint();
    heights.push_back(edit->GetHeight());
    bars.push_back(bar->IsVisible());
  }
  const int line = fonts.TextHeight();
  EXPECT_LT(heights[0], 60);
  EXPECT_GE(heights[0], line);
  for (size_t i = 1; i < heights.size(); ++i) {
    EXPECT_GE(heights[i], heights[i - 1]) << i;
    EXPECT_LE(heights[i], 60) << i;
    // The bar shows only once the control stopped growing.
    if (bars[i]) {
      EXPECT_EQ(heights[i], 60) << i;
    }
  }
  EXPECT_GT(heights[1], heights[0]);
  EXPECT_EQ(heights.back(), 60);
  EXPECT_FALSE(bars[0]);
  EXPECT_TRUE(bars.back());
}

TEST_F(RichEditInWindow, AWrapContentHeightTakesTheTextPaddingAndSettles) {
  Build({{u"height", u"wrap_content"}, {u"textpadding", u"0,4,0,6"}});
  edit->SetText(Lines(2).c_str());
  wnd->Paint();
  RECT text{};
  edit->GetTextHost()->GetTextRect(&text);
  EXPECT_EQ(edit->GetHeight(), text.bottom - text.top + 10);
  EXPECT_GE(text.bottom - text.top, 2 * fonts.TextHeight());
  // Laid out once for good: the paint asks for no further layout.
  EXPECT_FALSE(GetUpdateRect(*wnd, nullptr, FALSE));
}

TEST_F(RichEditInWindow, TextInALayeredWindowIsOnTheScreen) {
  // Topmost and away from the other tests' windows and from the pointer.
  constexpr int kLeft = 560;
  constexpr int kTop = 700;
  // Black, the default text colour, which GDI's alpha of 0 cannot tell from nothing drawn.
  Build({}, kLeft, kTop, true);
  edit->SetText(u"Layered text");
  wnd->Paint();
  ASSERT_NE(GetWindowLongW(*wnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  GdiFlush();
  RECT text{};
  edit->GetTextHost()->GetTextRect(&text);
  const auto dark = [](uint32_t p) {
    return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
  };
  // The X server shows what the window drew a little later.
  EXPECT_TRUE(pavoke::testing::WaitFor("the text on the screen", std::chrono::seconds(10), [&] {
    const pavoke::testing::ScreenCapture area(kLeft + text.left, kTop + text.top,
                                              text.right - text.left, text.bottom - text.top);
    for (int y = 0; y < text.bottom - text.top; ++y) {
      for (int x = 0; x < text.right - text.left; ++x) {
        if (dark(area.at(x, y))) return true;
      }
    }
    return false;
  }));
  const pavoke::testing::ScreenCapture shot(kLeft, kTop, kWidth, kHeight);
  const auto file = shot.SaveArtefact("rich_edit_layered.png");
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (!dark(shot.at(x, y))) continue;
      const POINT pt{x, y};
      (PtInRect(&text, pt) ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 40) << file;
  EXPECT_EQ(outside, 0) << file;
}

TEST_F(RichEditInWindow, ACustomCaretNeverShowsTheSystemCaret) {
  Build({{u"custompaintcaret", u"true"}, {u"custompaintcaretcolor", u"#FFFF0000"}});
  edit->SetText(u"abc");
  edit->SetFocus();
  wnd->Paint();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
  EXPECT_EQ(info.hwndCaret, nullptr);
  ASSERT_TRUE(edit->IsCustomCaretVisible());
  const RECT caret = edit->GetCustomCaretRect();
  EXPECT_GT(caret.bottom - caret.top, 0);
  // The caret line is in the window's pixels.
  const auto* px = static_cast<const uint32_t*>(wnd->pm.GetOffscreenPixels());
  ASSERT_NE(px, nullptr);
  int red = 0;
  for (int y = caret.top; y < caret.bottom; ++y) {
    for (int x = caret.left - 1; x <= caret.right + 1; ++x) {
      red += (px[y * kWidth + x] & 0xFFFFFF) == 0xFF0000;
    }
  }
  EXPECT_GT(red, 0);
  // With text selected the caret hides.
  edit->SetSel(0, -1);
  wnd->Paint();
  EXPECT_FALSE(edit->IsCustomCaretVisible());
  ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
  EXPECT_EQ(info.hwndCaret, nullptr);
}

}  // namespace
}  // namespace UiLib
