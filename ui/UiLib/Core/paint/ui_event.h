// The input event record the paint manager builds for a control.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace UiLib {

class CControlUI;

// Unscoped over int32_t, so a value goes into UiEvent::Type without a cast.
enum UiEventType : int32_t {
  kEventKeyDown = 3,
  kEventKeyUp = 4,
  kEventChar = 5,
  kEventSysKey = 6,
  kEventCtrlTab = 7,
  kEventMouseMove = 10,
  kEventMouseLeave = 11,
  kEventMouseEnter = 12,
  kEventMouseHover = 13,
  kEventButtonDown = 14,
  kEventButtonUp = 15,
  kEventClickCancelled = 16,
  kEventRButtonDown = 17,
  kEventDblClick = 18,
  kEventContextMenu = 19,
  kEventScrollWheel = 20,
  kEventTouchDown = 21,
  kEventTouchMove = 22,
  kEventTouchUp = 23,
  kEventTouchDownMore = 24,
  kEventTouchUpMore = 25,
  kEventKillFocus = 27,
  kEventSetFocus = 28,
  kEventWindowSize = 29,
  kEventSetCursor = 30,
  kEventTimer = 31,
};

// A fresh record has Type 0, which matches no enumerator. What wParam and lParam mean depends on
// Type: a timer event (31) carries its timer id in wParam, a touch event its UiTouchRecord through
// lParam.
struct UiEvent {
  int32_t Type = 0;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{0, 0};
  char16_t chKey = 0;
  uint16_t wKeyState = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

}  // namespace UiLib
