/*
 * Turns the owner window's messages into calls on its shadow border, from creation through moves
 * and activation to destruction. Two flags choose the image the border is asked for, and a third
 * holds back activation repaints until a first WM_PAINT has come. Only a draw request gets a
 * non-zero answer, so for other messages the caller can keep its own result.
 */
#include "ui/controls/shadow/shadow_owner.h"

#include <utility>

#include "ui/UiLib/Core/base/message_params_win.h"

namespace UiLib {

namespace {

bool IsDeviceContext(HDC dc) {
  const DWORD type = GetObjectType(dc);
  return type == OBJ_DC || type == OBJ_MEMDC;
}

}  // namespace

ShadowOwner::ShadowOwner(std::unique_ptr<CPopupShadowBorder> border) : border_(std::move(border)) {}

ShadowOwner::~ShadowOwner() = default;

void ShadowOwner::Refresh() { border_->Refresh(always_focused_ || focused_ ? 1 : 0); }

LRESULT ShadowOwner::MessageHook(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE:
    case WM_INITDIALOG:
      if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0) always_focused_ = true;
      border_->Create(window, clickable_ != 0);
      return 0;
    case WM_DESTROY:
      border_->DestroyShadowWindow();
      return 0;
    case WM_ACTIVATE:
    case WM_NCACTIVATE: {
      // WM_ACTIVATE holds its state in the low word, so WA_CLICKACTIVE (2) counts as focused too;
      // the high word is the minimized flag and must stay out of the test.
      const bool state = msg == WM_ACTIVATE ? LOWORD(wparam) != 0 : wparam == 1;
      if (!always_focused_) focused_ = state;
      if (painted_) Refresh();
      return 0;
    }
    case WM_PAINT:
      painted_ = true;
      Refresh();
      return 0;
    case WM_WINDOWPOSCHANGED:
      border_->FollowOwner(reinterpret_cast<const WINDOWPOS*>(lparam));
      return 0;
    case kDrawShadowMessage:
      // The gate takes it only from this thread's sends; both arguments are still checked to be
      // a DC and readable memory before they are used.
      if (wparam != 0 && lparam != 0 && IsDeviceContext(reinterpret_cast<HDC>(wparam)) &&
          IsReadableMemory(reinterpret_cast<const void*>(lparam), sizeof(RECT))) {
        border_->DrawShadow(reinterpret_cast<HDC>(wparam), *reinterpret_cast<const RECT*>(lparam));
      }
      return 1;
    default:
      return 0;
  }
}

}  // namespace UiLib
