/*
 * Switches a thread's DPI awareness through a function looked up at run time, and does rectangle
 * arithmetic that needs no state from that scope.
 */
#include "ui/UiLib/Core/base/dpi_utils.h"

namespace UiLib {

ThreadDpiScope::ThreadDpiScope()
    : user32_(u"User32.dll"),
      set_context_(user32_.GetProc<SetContextFn>("SetThreadDpiAwarenessContext")) {
  // A null result means the switch failed; previous_ then stays null and the destructor restores
  // nothing.
  if (set_context_ != nullptr) previous_ = set_context_(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

ThreadDpiScope::~ThreadDpiScope() {
  // This body runs before user32_ is destroyed, so the function pointer still belongs to a loaded
  // library.
  if (previous_ != nullptr && set_context_ != nullptr) set_context_(previous_);
}

void OffsetRectToWindow(HWND hwnd, RECT* rc) {
  RECT window{};
  GetWindowRect(hwnd, &window);
  rc->left += window.left;
  rc->right += window.left;
  rc->top += window.top;
  rc->bottom += window.top;
}

// Multiplies before dividing: 10 from 96 to 144 gives 15. `from` must not be zero.
float ScaleByRatio(float value, float from, float to) { return value * to / from; }

RECT ScaleRectByRatio(const RECT& rc, float from, float to) {
  if (rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0) return rc;
  return RECT{static_cast<LONG>(ScaleByRatio(static_cast<float>(rc.left), from, to)),
              static_cast<LONG>(ScaleByRatio(static_cast<float>(rc.top), from, to)),
              static_cast<LONG>(ScaleByRatio(static_cast<float>(rc.right), from, to)),
              static_cast<LONG>(ScaleByRatio(static_cast<float>(rc.bottom), from, to))};
}

}  // namespace UiLib
