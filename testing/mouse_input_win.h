// The real pointer, driven through the system's own input (SendInput), for tests that press
// where a user would.
#pragma once

#include "platform/win32.h"

namespace pavoke::testing {

// Moves the pointer to a point of the primary screen and sends `flags` there (0 only moves;
// MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP press and release).
void SendMouse(POINT screen, DWORD flags);

// Puts the pointer where it rests between tests, the centre of the primary screen, where no
// test opens a window: a window opened under a pointer left elsewhere gets its moves.
void RestPointer();

}  // namespace pavoke::testing
