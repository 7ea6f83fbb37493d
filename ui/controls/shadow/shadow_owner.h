// What a window with a drop shadow hands its messages to: the shadow border is created with
// the window, follows it, swaps its image with the window's activation and goes with it.
#pragma once

#include <memory>

#include "platform/win32.h"
#include "ui/UiLib/Core/window/message_gate_table.h"
#include "ui/controls/shadow/popup_shadow_border.h"

namespace UiLib {

class ShadowOwner {
 public:
  // The window's own request to paint its shadow: wParam an HDC, lParam a RECT*.
  static constexpr UINT kDrawShadowMessage = kShadowPaintRequest;

  explicit ShadowOwner(std::unique_ptr<CPopupShadowBorder> border);
  // Frees the border object, and with it any window of it the owner's WM_DESTROY left.
  virtual ~ShadowOwner();
  ShadowOwner(const ShadowOwner&) = delete;
  ShadowOwner& operator=(const ShadowOwner&) = delete;

  // Called with every message of the owner window, an engine window behind the message gate
  // (which keeps a request from another thread or process, or a posted one, away: its pointers
  // are not this thread's to use). Non-zero for a shadow draw request it answered; one whose
  // wParam is no DC or whose lParam is no readable memory of this process draws nothing.
  LRESULT MessageHook(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);

  CPopupShadowBorder* GetBorder() const { return border_.get(); }
  bool IsAlwaysFocused() const { return always_focused_; }

 private:
  void Refresh();

  std::unique_ptr<CPopupShadowBorder> border_;
  int clickable_ = 0;
  bool focused_ = false;
  bool always_focused_ = false;
  bool painted_ = false;
};

}  // namespace UiLib
