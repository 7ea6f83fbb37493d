// Clicks on named controls with the system's own mouse input (SendInput): the real pointer
// moves to the control's centre, scrolled into view first, and presses there.
#pragma once

#include <chrono>

#include "app/windows/tests/window_picture.h"
#include "platform/win32.h"
#include "testing/mouse_input_win.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/window_impl_base.h"

namespace pavoke::app::windowstest {

// The window on top of everything at a place of its own, where the pointer will press.
inline void PlaceOnTop(HWND hwnd, POINT at) {
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// Scrolls the nearest scrolling container until the control is inside its view.
inline void ScrollIntoView(UiLib::CControlUI* control) {
  for (UiLib::CControlUI* up = control->GetParent(); up != nullptr; up = up->GetParent()) {
    auto* box = dynamic_cast<UiLib::CContainerUI*>(up);
    if (box == nullptr || box->GetVerticalScrollBar() == nullptr) continue;
    // Inside the insets: the container takes the mouse for its children only there.
    RECT view = box->GetPos();
    const RECT inset = box->GetInset();
    view.top += inset.top;
    view.bottom -= inset.bottom;
    const RECT at = control->GetPos();
    SIZE pos = box->GetScrollPos();
    if (at.top < view.top) pos.cy -= view.top - at.top;
    if (at.bottom > view.bottom) pos.cy += at.bottom - view.bottom;
    box->SetScrollPos(pos);
    return;
  }
}

// Presses and releases the left button over the named control; false when it is not there.
inline bool RealClick(UiLib::WindowImplBase& window, const char16_t* name) {
  UiLib::CPaintManagerUI& pm = window.GetPaintManager();
  UiLib::CControlUI* control = pm.FindControl(name);
  if (control == nullptr || !control->IsVisible()) return false;
  ScrollIntoView(control);
  // The children move with the next layout pass, which painting runs.
  UpdateWindow(window.GetHWND());
  PumpEngine();
  const RECT r = control->GetPos();
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(window.GetHWND(), &at);
  return testing::ClickOver(window.GetHWND(), at, [] { PumpEngine(); });
}

// Clicks the named control and runs the window until `done` holds. A press can be lost when
// another program's test activates its own window between the press and the release (every
// posted press focuses its window); only then, with nothing done after a while, it clicks
// once more.
template <typename Done>
bool ClickUntil(UiLib::WindowImplBase& window, const char16_t* name, Done done) {
  for (auto wait : {std::chrono::seconds(4), std::chrono::seconds(10)}) {
    if (!RealClick(window, name)) return false;
    if (testing::WaitFor("the click's effect", wait, [&] {
          PumpEngine();
          return done();
        })) {
      return true;
    }
  }
  return false;
}

// Presses the left button where the pointer stands, moves it by (dx, dy) and releases it,
// queued at once: a press on a caption starts the window's move loop, which takes the rest
// from the queue. The number of events queued.
inline UINT SendDrag(int dx, int dy) {
  INPUT inputs[3] = {};
  for (INPUT& input : inputs) input.type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_MOVE;
  inputs[1].mi.dx = dx;
  inputs[1].mi.dy = dy;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(3, inputs, sizeof(INPUT));
}

}  // namespace pavoke::app::windowstest
