// A plain window with the engine's paint manager and nothing of the skinned window's
// loading, so that a benchmark measures only what the engine does with its controls.
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/window_wnd.h"

namespace pavoke::bench {

class EngineWnd : public UiLib::CWindowWnd {
 public:
  explicit EngineWnd(const char16_t* class_name) : class_name_(class_name) {}
  ~EngineWnd() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  const char16_t* GetWindowClassName() const override { return class_name_; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_CREATE) pm.Init(hwnd_);
    LRESULT lres = 0;
    if (pm.MessageHandler(msg, wparam, lparam, lres)) return lres;
    return CWindowWnd::HandleMessage(msg, wparam, lparam);
  }

  UiLib::CPaintManagerUI pm;

 private:
  const char16_t* class_name_;
};

}  // namespace pavoke::bench
