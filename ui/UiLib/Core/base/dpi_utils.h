// Small DPI helpers of the engine's windows: a scope that makes the calling thread
// per-monitor aware, and scalers between two DPIs (independent of CDPI).
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/base/module_loader.h"

namespace UiLib {

// Switches the thread to per-monitor (v2) DPI awareness for the scope's lifetime, where the
// system can.
class ThreadDpiScope {
 public:
  ThreadDpiScope();
  ~ThreadDpiScope();
  ThreadDpiScope(const ThreadDpiScope&) = delete;
  ThreadDpiScope& operator=(const ThreadDpiScope&) = delete;

  // True when the awareness was switched (a previous context was obtained).
  bool IsActive() const { return previous_ != nullptr; }

 private:
  using SetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

  CModuleLoader user32_;
  DPI_AWARENESS_CONTEXT previous_ = nullptr;
  SetContextFn set_context_ = nullptr;
};

// Adds the window's top-left corner in screen coordinates to all four sides of `rc`.
void OffsetRectToWindow(HWND hwnd, RECT* rc);
float ScaleByRatio(float value, float from, float to);
// Each side scaled and truncated; an all-zero rectangle comes back as it is.
RECT ScaleRectByRatio(const RECT& rc, float from, float to);

}  // namespace UiLib
