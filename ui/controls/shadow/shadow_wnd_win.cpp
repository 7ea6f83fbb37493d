#include "ui/controls/shadow/shadow_wnd.h"

#include "ui/UiLib/Core/control/control_ui.h"

namespace UiLib {

ShadowWnd::ShadowWnd(bool with_shadow) : with_shadow_(with_shadow) {
  if (with_shadow_) {
    shadow_owner_ = std::make_unique<ShadowOwner>(std::make_unique<CPopupShadowBorder>());
  }
}

ShadowWnd::~ShadowWnd() = default;

LRESULT ShadowWnd::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_CLOSE && reenable_window_ != nullptr && IsWindow(reenable_window_)) {
    EnableWindow(reenable_window_, TRUE);
  }
  if (!with_shadow_) return WindowImplBase::HandleMessage(msg, wparam, lparam);
  // The base sees the message first: WM_CREATE builds the window before the border is made.
  const LRESULT result = WindowImplBase::HandleMessage(msg, wparam, lparam);
  // A window whose creation failed (its layout could not be built) gets no border: the system
  // frees it without a WM_DESTROY, and its object goes in the final message.
  if (msg == WM_CREATE && result == -1) return result;
  if (msg == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE) return 1;
  return shadow_owner_->MessageHook(hwnd_, msg, wparam, lparam) != 0 ? 1 : result;
}

void ShadowWnd::OnFinalMessage(HWND hwnd) {
  WindowImplBase::OnFinalMessage(hwnd);
  delete this;
}

void ShadowWnd::Notify(UiNotification& msg) {
  if (msg.sType == u"click") OnCaptionClick(msg);
  WindowImplBase::Notify(msg);
}

void ShadowWnd::OnCaptionClick(UiNotification& msg) {
  if (msg.pSender == nullptr) return;
  const CUiString& name = msg.pSender->GetName();
  if (name == u"minbtn") {
    Minimize(msg);
  } else if (name == u"maxbtn") {
    Maximize(msg);
  } else if (name == u"restorebtn") {
    Restore(msg);
  } else if (name == u"closebtn") {
    CloseWindow(msg);
  }
}

void ShadowWnd::CloseWindow(UiNotification&) { Close(1); }

void ShadowWnd::Minimize(UiNotification&) { SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void ShadowWnd::Maximize(UiNotification&) { SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }

void ShadowWnd::Restore(UiNotification&) { SendMessageW(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0); }

}  // namespace UiLib
