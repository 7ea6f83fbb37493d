// A bare Winelib window program: one hidden window of class "UtilWindow" titled "BareWindow",
// made as the hub window is made (no parent, no size, WS_EX_NOACTIVATE), then a message loop.
#include "platform/win32.h"

namespace {

LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace

extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = u"UtilWindow";
  RegisterClassW(&window_class);
  CreateWindowExW(WS_EX_NOACTIVATE, u"UtilWindow", u"BareWindow", 0, 0, 0, 0, 0, nullptr, nullptr,
                  instance, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
