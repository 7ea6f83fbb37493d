/*
 * Injects pointer and keyboard events into the system input queue with SendInput, so they travel
 * the same way as a user's. ClickOver builds on MoveOver, which builds on SendMouse: move, wait
 * until the window is under the pointer, then press. The wheel and key functions do no such
 * waiting, so the caller must have placed the pointer or the focus first.
 */
#include "testing/mouse_input_win.h"

#include <chrono>

#include "testing/wait.h"

namespace pavoke::testing {

void SendMouse(POINT screen, DWORD flags) {
  // Absolute input is in the 0..65535 space of the primary screen.
  INPUT in{};
  in.type = INPUT_MOUSE;
  // The last pixel maps to 65535, hence the size less one: on a 1920 wide screen x = 0 gives 0,
  // 960 gives 32785 and 1919 gives 65535.
  in.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &in, sizeof in);
}

bool MoveOver(HWND hwnd, POINT screen, const std::function<void()>& pump) {
  SendMouse(screen, 0);
  return WaitFor("the pointer over the window", std::chrono::seconds(5), [&] {
    pump();
    POINT now{};
    GetCursorPos(&now);
    return now.x == screen.x && now.y == screen.y && WindowFromPoint(screen) == hwnd;
  });
}

bool ClickOver(HWND hwnd, POINT screen, const std::function<void()>& pump) {
  // A press before the pointer is there, or while another window stands under it, goes
  // elsewhere.
  if (!MoveOver(hwnd, screen, pump)) return false;
  SendMouse(screen, MOUSEEVENTF_LEFTDOWN);
  SendMouse(screen, MOUSEEVENTF_LEFTUP);
  return true;
}

void SendWheel(int notches) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
  in.mi.dwFlags = MOUSEEVENTF_WHEEL;
  SendInput(1, &in, sizeof in);
}

void SendKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof in[0]);
}

void SendChord(WORD modifier, WORD vk) {
  INPUT in[4] = {};
  // The first two entries go down and the last two up, so the modifier encloses the key: Ctrl
  // down, C down, C up, Ctrl up.
  const WORD order[4] = {modifier, vk, vk, modifier};
  for (int i = 0; i < 4; ++i) {
    in[i].type = INPUT_KEYBOARD;
    in[i].ki.wVk = order[i];
    if (i >= 2) in[i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  SendInput(4, in, sizeof in[0]);
}

void RestPointer() {
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
}

}  // namespace pavoke::testing
