/*
 * Paints the shadow image into an off-screen bitmap with alpha and gives that bitmap to the
 * layered window. A size message marks the content as stale; until the first paint the repeating
 * timer picks the mark up, and afterwards each size message repaints at once. Closing stops the
 * timer and blocks later timer paints.
 */
#include "ui/UiLib/Core/window/base_shadow_window.h"

#include <cstring>

#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/window/message_gate.h"
#include "ui/qvRender/dib_section.h"

namespace UiLib {

LRESULT CBaseShadowWindowWnd::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE:
      SetEngineTimer(hwnd_, kRedrawTimerId, kRedrawDelayMs);
      break;
    case WM_SIZE:
      needs_redraw_ = true;
      InvalidateRect(hwnd_, nullptr, TRUE);
      if (drawn_once_) Repaint();
      break;
    case WM_CLOSE:
      KillEngineTimer(hwnd_, kRedrawTimerId);
      closed_ = true;
      break;
    case WM_TIMER:
      // A minimised window fails this test but keeps its timer, so the paint is tried again on a
      // later tick. The closed flag stops a tick that was already queued when the timer was
      // killed.
      if (wparam == kRedrawTimerId && needs_redraw_ && !IsIconic(hwnd_) && !closed_) {
        Repaint();
        drawn_once_ = true;
        KillEngineTimer(hwnd_, kRedrawTimerId);
      }
      break;
    default:
      break;
  }
  return CWindowWnd::HandleMessage(msg, wparam, lparam);
}

void CBaseShadowWindowWnd::Repaint() {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;

  HDC window_dc = GetDC(hwnd_);
  void* bits = nullptr;
  HBITMAP bitmap = CreateTopDownDIBSection(window_dc, width, height, 32, &bits);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    ReleaseDC(hwnd_, window_dc);
    return;
  }
  // Zeroed pixels are fully transparent, so whatever the image does not cover stays invisible.
  // Widening before the multiplication keeps the byte count out of int range limits; 200 by 100
  // pixels take 80,000 bytes.
  std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
  HDC memory_dc = CreateCompatibleDC(window_dc);
  HGDIOBJ previous = SelectObject(memory_dc, bitmap);

  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  if (gdi != nullptr && !image_.IsEmpty()) {
    gdi->DrawImageString(memory_dc, &pm_, client, client, ThemeImageValue(image_), nullptr);
  }

  RECT window{};
  GetWindowRect(hwnd_, &window);
  POINT position{window.left, window.top};
  SIZE size{width, height};
  POINT source{0, 0};
  // The constant alpha of 255 adds no fading, leaving the transparency to each pixel's own alpha,
  // which Windows expects to be premultiplied into the colours.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  HDC screen_dc = GetDC(nullptr);
  UpdateLayeredWindow(hwnd_, screen_dc, &position, &size, memory_dc, &source, 0, &blend, ULW_ALPHA);
  ReleaseDC(nullptr, screen_dc);

  // The bitmap must leave the device context before it is deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(memory_dc, previous);
  DeleteDC(memory_dc);
  DeleteObject(bitmap);
  ReleaseDC(hwnd_, window_dc);
  needs_redraw_ = false;
}

}  // namespace UiLib
