/*
 * Feeds the screen's DPI into the shared setup and shows the early-use warning as a message box.
 */
#include "platform/win32.h"
#include "ui/UiLib/Core/base/dpi.h"

namespace UiLib {

void CDPI::Init() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) {
    // 96 is the Windows DPI at 100% scaling.
    InitWithScreenDpi(96, 96);
    return;
  }
  // Both values are read before the release, after which the handle must not be used.
  const int dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
  const int dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  InitWithScreenDpi(dpi_x, dpi_y);
}

void CDPI::WarnUsedBeforeInit() {
  MessageBoxW(nullptr, u"请确保DPI相关函数在Init()之后使用！全局常量中请勿使用DPI相关函数！",
              u"CDPI", MB_OK | MB_ICONERROR);
}

}  // namespace UiLib
