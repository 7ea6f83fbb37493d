// The combo in a real window, driven by the system's mouse and keyboard input (SendInput):
// the popup's height is the items' sum + 4 up to the drop-box height, its width the combo's
// or the drop-box width, it opens above the combo near the bottom of the work area, a click
// on an element selects it, Escape restores the selection from before opening. A
// screenshot of the open combo goes to the artefacts.
#include <gtest/gtest.h>

#include <string>

#include "testing/mouse_input_win.h"
#include "testing/screen_capture_win.h"
#include "testing/wait.h"
#include "ui/controls/combo/combo.h"
#include "ui/controls/combo/combo_wnd.h"
#include "ui/controls/testing/skin_window_test_support.h"

namespace UiLib {
namespace {

using pavoke::testing::SendKey;
using pavoke::testing::SendMouse;
using pavoke::testing::WaitFor;

// Clear of the other window cases' places and of the screen's centre; the popups open below
// or, near the bottom, above.
constexpr POINT kAt{1020, 190};

std::string ComboLayout(int items, const char* combo_attributes) {
  std::string layout = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="240,60">
  <Font name="微软雅黑" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="10,10,10,10">
    <Combo name="combo" width="160" height="28" bkcolor="#FFF5F6F7" bordersize="1"
           bordercolor="#FFC8CDD4" textpadding="8,0,24,0" itemtextpadding="8,0,8,0"
           itemtextcolor="#FF1F2329" itemhotbkcolor="#FFEAF2FF" itemselectedbkcolor="#FFCFE3FF" )";
  layout += combo_attributes;
  layout += ">\n";
  static const char* const kNames[] = {"全拼 Full pinyin", "双拼 Double pinyin", "五笔 Wubi",
                                       "注音 Zhuyin", "仓颉 Cangjie"};
  for (int i = 0; i < items; ++i) {
    layout += "      <ListLabelElement height=\"20\" text=\"";
    layout += kNames[i % 5];
    layout += "\"/>\n";
  }
  layout += "    </Combo>\n  </VerticalLayout>\n</Window>";
  return layout;
}

struct PointerBack {
  POINT was{};
  PointerBack() { GetCursorPos(&was); }
  ~PointerBack() { SetCursorPos(was.x, was.y); }
};

class ComboInWindow : public ::testing::Test {
 protected:
  // Opens the window at `at`, topmost and in the foreground.
  void Open(int items, const char* attributes, POINT at) {
    wnd_ = std::make_unique<testing::SkinWindow>(ComboLayout(items, attributes));
    hwnd_ = wnd_->OpenAt(at.x, at.y);
    ASSERT_NE(hwnd_, nullptr);
    SetForegroundWindow(hwnd_);
    combo_ = wnd_->Find<CComboUI>(u"combo");
    ASSERT_NE(combo_, nullptr);
    testing::SkinWindow::Pump();
  }
  POINT ScreenPoint(POINT client) const {
    ClientToScreen(hwnd_, &client);
    return client;
  }
  POINT ComboCentre() const {
    const RECT r = combo_->GetPos();
    return ScreenPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  RECT ComboOnScreen() const {
    RECT r = combo_->GetPos();
    MapWindowPoints(hwnd_, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  ::testing::AssertionResult ClickAt(POINT at) {
    SendMouse(at, 0);
    auto moved = WaitFor("the pointer there", std::chrono::milliseconds(2000), [&] {
      testing::SkinWindow::Pump();
      POINT p{};
      GetCursorPos(&p);
      return p.x == at.x && p.y == at.y;
    });
    if (!moved) return moved;
    SendMouse(at, MOUSEEVENTF_LEFTDOWN);
    SendMouse(at, MOUSEEVENTF_LEFTUP);
    return ::testing::AssertionSuccess();
  }
  // The popup after a real click on the combo, `dx` right of its centre: a second click at
  // the same place would be a double click. Clicked again when another program's window
  // took the focus and so closed the popup before it was seen.
  HWND OpenPopup(int dx = 0) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      POINT at = ComboCentre();
      at.x += dx + 12 * attempt;
      EXPECT_TRUE(ClickAt(at));
      if (WaitFor("the popup", std::chrono::milliseconds(1500), [&] {
            testing::SkinWindow::Pump();
            return combo_->GetDropWindow() != nullptr && IsWindowVisible(*combo_->GetDropWindow());
          })) {
        return combo_->GetDropWindow()->GetHWND();
      }
      WaitClosed();
      Foreground();
    }
    ADD_FAILURE() << "no popup after four clicks";
    return nullptr;
  }
  ::testing::AssertionResult WaitClosed() {
    return WaitFor("the popup to close", std::chrono::milliseconds(3000), [&] {
      testing::SkinWindow::Pump();
      return combo_->GetDropWindow() == nullptr;
    });
  }
  int SelectNotes() const { return wnd_->Count("itemselect", "combo"); }
  ::testing::AssertionResult Foreground() {
    SetForegroundWindow(hwnd_);
    return WaitFor("the window in the foreground", std::chrono::milliseconds(3000), [&] {
      testing::SkinWindow::Pump();
      return GetForegroundWindow() == hwnd_;
    });
  }

  PointerBack pointer_back_;
  std::unique_ptr<testing::SkinWindow> wnd_;
  HWND hwnd_ = nullptr;
  CComboUI* combo_ = nullptr;
};

TEST_F(ComboInWindow, ThreeItemsOpenA64PixelPopupUnderTheComboAtItsWidth) {
  Open(3, "", kAt);
  ASSERT_TRUE(combo_->SelectItem(0, false));
  HWND popup = OpenPopup();
  ASSERT_NE(popup, nullptr);
  // One for each opening (a retried click opens it again).
  EXPECT_GE(wnd_->Count("dropdown", "combo"), 1);
  RECT frame{};
  GetWindowRect(popup, &frame);
  const RECT combo = ComboOnScreen();
  EXPECT_EQ(frame.bottom - frame.top, 3 * 20 + 4);
  EXPECT_EQ(frame.right - frame.left, 160);
  EXPECT_EQ(frame.left, combo.left);
  EXPECT_EQ(frame.top, combo.bottom);
  // The elements visit the popup's column while it is open.
  EXPECT_EQ(combo_->GetDropWindow()->GetLayout()->GetCount(), 3);
  EXPECT_EQ(combo_->GetItemAt(0)->GetManager(), &combo_->GetDropWindow()->GetPaintManager());

  for (HWND w : {hwnd_, popup}) {
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
  }
  testing::SkinWindow::Pump();
  GdiFlush();
  for (HWND w : {hwnd_, popup}) {
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_TRUE(pavoke::testing::WaitForWindowOnScreen("the open combo", w, r.right - r.left,
                                                       r.bottom - r.top));
  }
  const RECT window = [&] {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return r;
  }();
  pavoke::testing::ScreenCapture(window.left - 10, window.top - 10, 260,
                                 frame.bottom - window.top + 20)
      .SaveArtefact("combo_open.png");

  // A click on the third element selects it and closes the popup; the elements come home.
  // Another program's window taking the foreground closes the popup first, as it should: the
  // click is then tried again on a popup opened anew.
  for (int attempt = 0; attempt < 3 && combo_->GetCurSel() != 2; ++attempt) {
    if (combo_->GetDropWindow() == nullptr) {
      ASSERT_TRUE(Foreground());
      popup = OpenPopup(10 + 20 * attempt);
      ASSERT_NE(popup, nullptr);
    }
    RECT third = combo_->GetItemAt(2)->GetPos();
    POINT at{(third.left + third.right) / 2, (third.top + third.bottom) / 2};
    ClientToScreen(popup, &at);
    ASSERT_TRUE(ClickAt(at));
    ASSERT_TRUE(WaitClosed());
  }
  EXPECT_EQ(combo_->GetCurSel(), 2);
  EXPECT_EQ(combo_->GetText(), u"五笔 Wubi");
  EXPECT_EQ(combo_->GetItemAt(0)->GetManager(), combo_->GetManager());
  EXPECT_EQ(combo_->GetItemAt(0)->GetParent(), combo_);
  EXPECT_TRUE(IsRectEmpty(&combo_->GetItemAt(0)->GetPos()));
}

TEST_F(ComboInWindow, TwentyItemsStopAtTheDropBoxHeightAndAWideDropBoxKeepsItsWidth) {
  Open(20, "dropboxsize=\"200,150\"", kAt);
  HWND popup = OpenPopup();
  ASSERT_NE(popup, nullptr);
  RECT frame{};
  GetWindowRect(popup, &frame);
  EXPECT_EQ(frame.bottom - frame.top, 150);
  EXPECT_EQ(frame.right - frame.left, 200);
  testing::SkinWindow::Pump();
  CScrollBarBase* bar = combo_->GetDropWindow()->GetLayout()->GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsVisible());
  // Escape with the selection unchanged closes without a selection change.
  SendKey(VK_ESCAPE);
  ASSERT_TRUE(WaitClosed());
  EXPECT_EQ(SelectNotes(), 0);
}

TEST_F(ComboInWindow, NearTheWorkAreaBottomThePopupOpensAboveWithTheSameHeight) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  Open(3, "", {kAt.x, work.bottom - 70});
  HWND popup = OpenPopup();
  ASSERT_NE(popup, nullptr);
  RECT frame{};
  GetWindowRect(popup, &frame);
  const RECT combo = ComboOnScreen();
  EXPECT_EQ(frame.bottom, combo.top);
  EXPECT_EQ(frame.bottom - frame.top, 64);
  EXPECT_EQ(frame.left, combo.left);
  SendKey(VK_ESCAPE);
  ASSERT_TRUE(WaitClosed());
}

TEST_F(ComboInWindow, AnArrowKeyInThePopupSelectsAndClosesAndEscapeRestoresTheOldSelection) {
  Open(5, "", kAt);
  ASSERT_TRUE(combo_->SelectItem(1, false));
  const int before = SelectNotes();
  // Tried again when another program's window took the foreground (and so closed the popup)
  // before the key arrived.
  for (int attempt = 0; attempt < 3 && combo_->GetCurSel() != 2; ++attempt) {
    ASSERT_TRUE(Foreground());
    HWND popup = OpenPopup(10 + 20 * attempt);
    ASSERT_NE(popup, nullptr);
    if (!WaitFor("the popup to hold the focus", std::chrono::milliseconds(3000), [&] {
          testing::SkinWindow::Pump();
          return GetFocus() == popup;
        })) {
      ASSERT_TRUE(WaitClosed());
      continue;
    }
    SendKey(VK_DOWN);
    ASSERT_TRUE(WaitClosed());
  }
  EXPECT_EQ(combo_->GetCurSel(), 2);
  EXPECT_EQ(SelectNotes(), before + 1);
  HWND popup = nullptr;

  // A selection changed while the popup is open (its close still queued) is undone by the
  // Escape that reaches the popup first.
  ASSERT_TRUE(Foreground());
  popup = OpenPopup(70);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(combo_->SelectItem(4, false));
  const int changed = SelectNotes();
  SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(combo_->GetCurSel(), 2);
  ASSERT_EQ(SelectNotes(), changed + 1);
  ASSERT_TRUE(WaitClosed());
  EXPECT_EQ(combo_->GetCurSel(), 2);
}

// A combo destroyed with its popup open takes the popup with it: the popup's column must not
// keep the freed elements.
TEST_F(ComboInWindow, AComboDestroyedWithItsPopupOpenTakesThePopupAlong) {
  Open(3, "", kAt);
  HWND popup = OpenPopup();
  ASSERT_NE(popup, nullptr);
  auto* parent = static_cast<CContainerUI*>(combo_->GetParent()->GetInterface(u"Container"));
  ASSERT_NE(parent, nullptr);
  parent->SetDelayedDestroy(false);
  ASSERT_TRUE(parent->Remove(combo_));
  combo_ = nullptr;
  EXPECT_FALSE(IsWindow(popup));
  testing::SkinWindow::Pump();
}

}  // namespace
}  // namespace UiLib
