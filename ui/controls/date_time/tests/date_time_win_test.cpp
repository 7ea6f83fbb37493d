// The date field in a real window, clicked and typed into with the system's own input, the
// common controls' picker opening over it. The picker ends its edit when it loses the
// keyboard focus, so these cases hold the foreground and the pointer and bring their window
// forward before each click.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "testing/mouse_input_win.h"
#include "testing/screen_capture_win.h"
#include "testing/wait.h"
#include "ui/controls/date_time/date_time.h"
#include "ui/controls/date_time/date_time_wnd.h"
#include "ui/controls/testing/skin_window_test_support.h"

namespace UiLib {
namespace {

using testing::SkinWindow;

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="320,150">
  <Font name="DejaVu Sans" size="14" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="20,20,20,20" childpadding="12">
    <DateTime name="date" height="28" width="200" bkcolor="#FFF2F3F5" textpadding="6,0,6,0" textcolor="#FF1F2329"/>
    <DateTime name="off" height="28" width="200" enabled="false"/>
    <Button name="ok" height="28" width="80" text="OK" bkcolor="#FFDDDDDD"/>
  </VerticalLayout>
</Window>)";

SYSTEMTIME Date(int year, int month, int day) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  return t;
}

TEST(DateTimeText, YearMonthDayPadded) {
  EXPECT_EQ(FormatDate(Date(2026, 3, 5)), u"2026-03-05");
  EXPECT_EQ(FormatDate(Date(2026, 12, 31)), u"2026-12-31");
  EXPECT_EQ(FormatDate(Date(987, 1, 2)), u" 987-01-02");
  // A new control shows today.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CDateTimeUI field;
  EXPECT_EQ(field.GetText(), FormatDate(now).GetData());
  EXPECT_EQ(field.GetUpdateMode(), CDateTimeUI::kNone);
  EXPECT_EQ(std::u16string(field.GetClass()), u"DateTimeUI");
  EXPECT_EQ(field.GetInterface(u"DateTime"), &field);
  EXPECT_NE(field.GetInterface(u"Label"), nullptr);
}

class DateTimeInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd_ = std::make_unique<SkinWindow>(kLayout);
    // Clear of where the slider's drag case rests the real pointer.
    hwnd_ = wnd_->OpenAt(880, 200);
    ASSERT_NE(hwnd_, nullptr);
    date_ = wnd_->Find<CDateTimeUI>(u"date");
    ASSERT_NE(date_, nullptr);
  }
  void TearDown() override { pavoke::testing::RestPointer(); }
  // A left click with the real pointer at the control's centre.
  void RealClick(CControlUI* control) {
    const RECT r = control->GetPos();
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &at);
    EXPECT_TRUE(pavoke::testing::ClickOver(hwnd_, at, [] { SkinWindow::Pump(); }));
  }
  // The picker over the field once it has the keyboard focus, else null. A window of a test
  // running beside this one may take the activation and so end the edit at once: then the
  // field is set up again (`prepare`) and clicked again.
  HWND OpenPicker(const std::function<void()>& prepare = [] {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      prepare();
      SetForegroundWindow(hwnd_);
      SkinWindow::Pump();
      RealClick(date_);
      HWND picker = nullptr;
      const bool open = pavoke::testing::WaitFor("the picker", std::chrono::seconds(2), [&] {
        SkinWindow::Pump();
        picker = date_->GetEditor() != nullptr ? date_->GetEditor()->GetHWND() : nullptr;
        return picker != nullptr && ::GetFocus() == picker && IsWindowVisible(picker);
      });
      if (open) return picker;
      RealClick(wnd_->Find(u"ok"));
      PickerGone();
    }
    return nullptr;
  }
  bool PickerGone() {
    return pavoke::testing::WaitFor("the picker to close", std::chrono::seconds(5), [&] {
      SkinWindow::Pump();
      return date_->GetEditor() == nullptr;
    });
  }
  static SYSTEMTIME Shown(HWND picker) {
    SYSTEMTIME t{};
    SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    return t;
  }

  std::unique_ptr<SkinWindow> wnd_;
  HWND hwnd_ = nullptr;
  CDateTimeUI* date_ = nullptr;
};

TEST_F(DateTimeInWindow, AClickOpensThePickerAndLeavingWritesBack) {
  HWND picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  // Over the field, in the paint window, on the field's date.
  EXPECT_EQ(GetParent(picker), hwnd_);
  RECT at{};
  GetWindowRect(picker, &at);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&at), 2);
  EXPECT_EQ(at.left, date_->GetPos().left);
  EXPECT_EQ(at.top, date_->GetPos().top);
  EXPECT_EQ(at.right, date_->GetPos().right);
  EXPECT_EQ(FormatDate(Shown(picker)), date_->GetText().GetData());

  // The user picks 5 March 2026 in the picker; the shot is taken again should a window of
  // another test end the edit meanwhile.
  SYSTEMTIME picked = Date(2026, 3, 5);
  std::filesystem::path file;
  std::unique_ptr<pavoke::testing::ScreenCapture> taken;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (date_->GetEditor() == nullptr) picker = OpenPicker();
    ASSERT_NE(picker, nullptr);
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&picked));
    InvalidateRect(picker, nullptr, TRUE);
    SkinWindow::Pump();
    EXPECT_TRUE(
        pavoke::testing::WaitForWindowOnScreen("the picker on the screen", hwnd_, 320, 150));
    taken = std::make_unique<pavoke::testing::ScreenCapture>(
        pavoke::testing::ScreenCapture::OfWindow(hwnd_, 320, 150));
    SkinWindow::Pump();
    if (date_->GetEditor() != nullptr) break;
  }
  const pavoke::testing::ScreenCapture& shot = *taken;
  file = shot.SaveArtefact("date_picker_open.png");
  // The picker's own face covers the field: its drop-down button at the right edge is drawn
  // in the system's button colours, which the field never uses.
  int button = 0;
  for (int x = at.right - 18; x < at.right; ++x) {
    button += (shot.at(x, (at.top + at.bottom) / 2) & 0xFFFFFF) != 0xF2F3F5;
  }
  EXPECT_GT(button, 4) << file;

  // Clicking away: the picked date becomes the text and the picker goes.
  RealClick(wnd_->Find(u"ok"));
  ASSERT_TRUE(PickerGone());
  EXPECT_EQ(date_->GetText(), u"2026-03-05");
  EXPECT_EQ(date_->GetUpdateMode(), CDateTimeUI::kUpdate);
  EXPECT_FALSE(IsWindow(picker));
}

TEST_F(DateTimeInWindow, EscapeKeepsTheText) {
  HWND picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  const CUiString before = date_->GetText();
  SYSTEMTIME other = Date(2030, 7, 9);
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&other));
  // Posted to the picker: a real Escape also reaches the window's own key handling, and a
  // window of the engine's base closes on Escape whichever of its children has the focus.
  wnd_->Press(VK_ESCAPE);
  ASSERT_TRUE(PickerGone());
  EXPECT_EQ(date_->GetText(), before);
  EXPECT_EQ(date_->GetUpdateMode(), CDateTimeUI::kKeep);
  EXPECT_FALSE(IsWindow(picker));
}

TEST_F(DateTimeInWindow, DeleteClearsTheText) {
  HWND picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  pavoke::testing::SendKey(VK_DELETE);
  ASSERT_TRUE(PickerGone());
  EXPECT_EQ(date_->GetText(), u"");
  EXPECT_EQ(date_->GetUpdateMode(), CDateTimeUI::kClear);
}

TEST_F(DateTimeInWindow, BackspaceClearsTheText) {
  HWND picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  pavoke::testing::SendKey(VK_BACK);
  ASSERT_TRUE(PickerGone());
  EXPECT_EQ(date_->GetText(), u"");
}

TEST_F(DateTimeInWindow, AnEmptyFieldOpensOnToday) {
  HWND picker = OpenPicker([&] {
    date_->SetText(u"");
    date_->SetTime(Date(2001, 1, 1));
  });
  ASSERT_NE(picker, nullptr);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(FormatDate(Shown(picker)), FormatDate(now));
}

TEST_F(DateTimeInWindow, ADisabledFieldOpensNoPicker) {
  auto* off = wnd_->Find<CDateTimeUI>(u"off");
  ASSERT_NE(off, nullptr);
  RealClick(off);
  SkinWindow::Pump();
  EXPECT_EQ(off->GetEditor(), nullptr);
}

TEST_F(DateTimeInWindow, DestroyingTheFieldWhileEditingClosesThePicker) {
  HWND picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  wnd_.reset();
  SkinWindow::Pump();
  EXPECT_FALSE(IsWindow(picker));
}

}  // namespace
}  // namespace UiLib
