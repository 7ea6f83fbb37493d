// The message boxes a program under test shows, read from outside it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace pavoke::app_testing {

// The visible top-level windows of process `pid` of the class.
inline std::vector<HWND> ShownWindows(DWORD pid, const char16_t* window_class) {
  std::vector<HWND> found;
  for (HWND w = FindWindowExW(nullptr, nullptr, window_class, nullptr); w != nullptr;
       w = FindWindowExW(nullptr, w, window_class, nullptr)) {
    DWORD owner_pid = 0;
    GetWindowThreadProcessId(w, &owner_pid);
    if (owner_pid == pid && IsWindowVisible(w)) found.push_back(w);
  }
  return found;
}

// The system's message box of process `pid` that is shown, or null.
inline HWND FindBox(DWORD pid) {
  const std::vector<HWND> boxes = ShownWindows(pid, u"#32770");
  return boxes.empty() ? nullptr : boxes.front();
}

// The box's message, its static text.
inline std::u16string MessageOf(HWND box) {
  for (HWND child = FindWindowExW(box, nullptr, u"Static", nullptr); child != nullptr;
       child = FindWindowExW(box, child, u"Static", nullptr)) {
    char16_t text[256] = {};
    if (GetWindowTextW(child, text, 256) > 0) return text;
  }
  return {};
}

}  // namespace pavoke::app_testing
