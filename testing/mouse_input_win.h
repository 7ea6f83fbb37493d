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

// Moves the pointer to `screen` and waits until it stands there over `hwnd` (`pump` runs the
// window's messages meanwhile); false when it never gets there.
bool MoveOver(HWND hwnd, POINT screen, const std::function<void()>& pump);

// MoveOver, then presses and releases the left button; false when the pointer never gets
// there.
bool ClickOver(HWND hwnd, POINT screen, const std::function<void()>& pump);

// Turns the wheel by `notches` where the pointer stands: above 0 away from the user.
void SendWheel(int notches);

// Presses and releases a key; it goes where the keyboard focus is.
void SendKey(WORD vk);

// Presses `vk` while `modifier` (VK_CONTROL, VK_SHIFT, VK_MENU) is held, then releases both.
void SendChord(WORD modifier, WORD vk);

// Puts the pointer where it rests between tests, the centre of the primary screen, where no
// test opens a window: a window opened under a pointer left elsewhere gets its moves.
void RestPointer();

}  // namespace pavoke::testing
