/*
 * Checks the wait for a window's pixels on the real screen, using popup windows that paint one
 * solid colour. One case overlaps two windows and reads the screen after each wait; the other
 * waits on a destroyed window and checks the message. Windows paint synchronously when filled, so
 * no message loop is needed here.
 */
#include "testing/screen_capture_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A topmost window that fills itself with the colour in its user data (0x00BBGGRR).
class Filled {
 public:
  Filled(int left, int top, int width, int height, COLORREF colour) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Filled::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"PavokeFilledTestWindow";
    // Registering again in the same process fails because the class exists; the result is ignored
    // and later windows use the first registration.
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, wc.lpszClassName, u"", WS_POPUP, left,
                            top, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    // The colour is stored before the window is shown, so its first visible paint already has it.
    Fill(colour);
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd_);
  }
  ~Filled() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  void Fill(COLORREF colour) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, colour);
    // TRUE requests an erase; UpdateWindow then sends WM_PAINT directly, and its default handling
    // sends the WM_ERASEBKGND that Proc answers.
    InvalidateRect(hwnd_, nullptr, TRUE);
    UpdateWindow(hwnd_);
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_ERASEBKGND) {
      RECT r{};
      GetClientRect(hwnd, &r);
      HBRUSH brush =
          CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
      FillRect(reinterpret_cast<HDC>(wparam), &r, brush);
      DeleteObject(brush);
      // Nonzero tells the system that the background is done.
      return 1;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
  HWND hwnd_ = nullptr;
};

// Away from the centre and the other tests' windows; the second window covers the first's
// bottom right quarter.
constexpr int kLeft = 1190, kTop = 560;

TEST(WaitForWindowOnScreen, WaitsForTheWindowsPixelsWhereNoOtherWindowCoversThem) {
  Filled under(kLeft, kTop, 80, 60, RGB(0xC0, 0x40, 0x20));
  ASSERT_TRUE(pavoke::testing::WaitForWindowOnScreen("the red window", under.hwnd(), 80, 60));
  // COLORREF keeps red in the low byte, so 0x002040C0 there is 0xFFC04020 in the capture.
  EXPECT_EQ(pavoke::testing::ScreenCapture(kLeft + 40, kTop + 30, 1, 1).at(0, 0), 0xFFC04020u);

  Filled over(kLeft + 40, kTop + 30, 40, 30, RGB(0x20, 0x40, 0xC0));
  // Repainting the lower window after the upper one appeared gives the covered part a new colour
  // that must not show.
  under.Fill(RGB(0x30, 0xA0, 0x30));
  ASSERT_TRUE(pavoke::testing::WaitForWindowOnScreen("the blue window", over.hwnd(), 40, 30));
  // The part under the blue window shows blue, whatever the green window's surface holds there.
  ASSERT_TRUE(pavoke::testing::WaitForWindowOnScreen("the green window", under.hwnd(), 80, 60));
  // The upper window covers x 40 to 79 and y 30 to 59 of this capture: (10, 10) lies outside it,
  // (60, 45) inside.
  const pavoke::testing::ScreenCapture shot(kLeft, kTop, 80, 60);
  const auto file = shot.SaveArtefact("wait_for_window_on_screen.png");
  EXPECT_EQ(shot.at(10, 10), 0xFF30A030u) << file;
  EXPECT_EQ(shot.at(60, 45), 0xFF2040C0u) << file;
}

TEST(WaitForWindowOnScreen, NamesWhatItWaitedForWhenTheWindowIsGone) {
  // Keeps the handle value after the block below has destroyed its window.
  HWND gone = nullptr;
  {
    Filled window(kLeft, kTop + 100, 20, 20, RGB(0, 0, 0));
    gone = window.hwnd();
  }
  const ::testing::AssertionResult shown =
      pavoke::testing::WaitForWindowOnScreen("a window that went", gone, 20, 20);
  ASSERT_FALSE(shown);
  EXPECT_NE(std::string(shown.message()).find("a window that went"), std::string::npos);
  EXPECT_NE(std::string(shown.message()).find("the window is gone"), std::string::npos)
      << shown.message();
}

}  // namespace
