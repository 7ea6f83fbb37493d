// The real pointer and keyboard, driven through the system's own input (SendInput), for tests
// that press where a user would.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/win32.h"

namespace pavoke::testing {

// Moves the pointer to a point of the primary screen and sends `flags` there (0 only moves;
// MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP press and release).
void SendMouse(POINT screen, DWORD flags);

// Moves the pointer to `screen` and, once it stands there over `hwnd` (`pump` runs the
// window's messages meanwhile), presses and releases the left button; false when it never
// gets there.
bool ClickOver(HWND hwnd, POINT screen, const std::function<void()>& pump);

// Presses and releases a key; it goes where the keyboard focus is.
void SendKey(WORD vk);

// Puts the pointer where it rests between tests, the centre of the primary screen, where no
// test opens a window: a window opened under a pointer left elsewhere gets its moves.
void RestPointer();

}  // namespace pavoke::testing
