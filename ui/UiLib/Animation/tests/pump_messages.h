// Runs the thread's message loop for a while, or until a condition holds.
#pragma once

#include <functional>

#include "platform/win32.h"

namespace UiLib::testing {

// True when `done` held before `ms` ran out; without a condition it pumps the whole time.
inline bool PumpMessages(DWORD ms, const std::function<bool()>& done = {}) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (done && done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
  }
}

}  // namespace UiLib::testing
