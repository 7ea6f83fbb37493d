/*
 * Drives a window's shadow from that window's messages: the shadow is created with the window,
 * moved along with it, redrawn for its focus state and destroyed with it. An activation change
 * before the first WM_PAINT is merely recorded, and that paint then draws the recorded state.
 */
#include "ui/controls/shadow_owner.h"

#include <utility>

namespace UiLib {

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
      // The high word of WM_ACTIVATE's wparam tells whether the window is minimised, so the low
      // word alone decides.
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
      // The DC and the rectangle are only meaningful to the thread that made them.
      if (InSendMessageEx(nullptr) != ISMEX_NOSEND) return 0;
      if (wparam != 0 && lparam != 0) {
        border_->DrawShadow(reinterpret_cast<HDC>(wparam), *reinterpret_cast<const RECT*>(lparam));
      }
      return 1;
    default:
      return 0;
  }
}

}  // namespace UiLib
