// A real window whose messages go through a paint manager, and controls that record the
// events they receive, for the paint manager's tests under Wine.
#pragma once

#include <string>
#include <vector>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/window_wnd.h"

namespace UiLib::testing {

struct EventRecord {
  CControlUI* control;
  int type;
  POINT pt;
  WPARAM wparam;
  LPARAM lparam;
};

// Every probe appends here, so the order across controls shows.
inline std::vector<EventRecord> g_events;

class Probe : public CControlUI {
 public:
  explicit Probe(uint32_t flags = 0, int width = 50) : flags_(flags) { SetFixedWidth(width); }
  uint32_t GetControlFlags() const override { return flags_; }
  void DoEvent(UiEvent& event) override {
    g_events.push_back({this, event.Type, event.ptMouse, event.wParam, event.lParam});
    CControlUI::DoEvent(event);
  }

 private:
  uint32_t flags_;
};

inline std::vector<int> TypesOf(const CControlUI* control) {
  std::vector<int> types;
  for (const EventRecord& e : g_events) {
    if (e.control == control) types.push_back(e.type);
  }
  return types;
}

class HostWnd : public CWindowWnd {
 public:
  const char16_t* GetWindowClassName() const override { return u"UiLibPaintManagerHost"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_CREATE) pm.Init(hwnd_);
    LRESULT lres = 0;
    if (pm.MessageHandler(msg, wparam, lparam, lres)) return lres;
    return CWindowWnd::HandleMessage(msg, wparam, lparam);
  }
  // Destroyed before the manager, which is a member.
  ~HostWnd() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }

  CPaintManagerUI pm;
};

// Handles what is queued, as the message loop does.
inline void PumpMessages() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CPaintManagerUI::TranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Repaints the whole window now.
inline void PaintNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

inline void SetKeys(std::initializer_list<int> down) {
  BYTE keys[256] = {};
  for (int key : down) keys[key] = 0x80;
  SetKeyboardState(keys);
}

}  // namespace UiLib::testing
