#include "ui/controls/gdiplus/detail/gdiplus_start.h"

#include "platform/win32.h"

// After the Windows headers, which GDI+ builds on.
#include <gdiplus.h>

namespace UiLib::detail {

bool StartGdiplusForProcess() {
  // Never shut down: a shutdown while a GDI+ object of another window lives would break it.
  static const bool running = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input(nullptr, FALSE, FALSE);
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return running;
}

}  // namespace UiLib::detail
