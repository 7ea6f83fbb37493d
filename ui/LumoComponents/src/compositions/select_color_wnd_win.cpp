/*
 * Shows the swatches, turns a click into a colour for the owner and sees to its own closing. The
 * "windowinit" notification finds the controls and places the window; later clicks either report a
 * swatch's colour and close, or run the system colour dialog first. While that dialog runs, a flag
 * keeps focus changes and close messages from ending the window. The final message reports to the
 * owner and frees the object, so it must be created with new and never deleted by its owner.
 */
#include "ui/LumoComponents/src/compositions/select_color_wnd.h"

#include <commdlg.h>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/control/container_ui.h"

namespace lumo {

using UiLib::CControlUI;

namespace {

// The custom colours of the system dialog, kept for the process.
COLORREF g_custom_colors[16] = {};

}  // namespace

SelectColorWnd::SelectColorWnd(SelectColorOwnWndInterface* owner, HWND owner_window, POINT anchor,
                               bool bk_mode, const UiLib::ThemeColorValue& start_color)
    : owner_(owner),
      owner_window_(owner_window),
      anchor_(anchor),
      bk_mode_(bk_mode),
      start_color_(start_color) {}

void SelectColorWnd::OnWindowInit() {
  transparent_ = pm_.FindControl(u"transparentBtn");
  more_ = pm_.FindControl(u"moreBtn");
  if (CControlUI* all = pm_.FindControl(u"allLayout")) {
    all_ = static_cast<UiLib::CContainerUI*>(all->GetInterface(u"Container"));
  }
  if (transparent_ != nullptr && transparent_->GetParent() != nullptr) {
    transparent_->GetParent()->SetVisible(bk_mode_);
  }
  if (all_ != nullptr) {
    // A start colour that resolves to 0 counts as not given, and the layout's own third background
    // colour is used.
    all_->SetBkColor(start_color_.Resolve() != 0 ? start_color_ : all_->GetBkColor3());
  }
  AdjustSizeToRoot();
  // Read after the size is adjusted, because the move below reuses this width and height.
  const RECT frame = GetWindowRect();
  ::MoveWindow(hwnd_, anchor_.x, anchor_.y + UiLib::CDPI::GetInstance()->ScaleX(5),
               frame.right - frame.left, frame.bottom - frame.top, TRUE);
  pm_.DisableOwnerActivation();
}

void SelectColorWnd::ResetSwatches() {
  if (all_ == nullptr) return;
  for (int i = 0; i < all_->GetCount(); ++i) {
    CControlUI* child = all_->GetItemAt(i);
    // Removes the mark of an earlier pick; children that are not containers keep their background.
    if (child->GetInterface(u"Container") != nullptr) child->SetBkColor(UiLib::ThemeColorValue());
  }
}

void SelectColorWnd::OpenMoreColors() {
  CHOOSECOLORW choose{};
  choose.lStructSize = sizeof choose;
  // The dialog disables only its owner, which is the field's window, so the picker has to be
  // disabled separately.
  choose.hwndOwner = owner_window_;
  choose.rgbResult = 0;
  choose.lpCustColors = g_custom_colors;
  choose.Flags = CC_RGBINIT | CC_FULLOPEN;
  // Set before the dialog opens, since the dialog takes the focus and OnKillFocus would otherwise
  // close the picker.
  dialog_open_ = true;
  ::EnableWindow(hwnd_, FALSE);
  if (::ChooseColorW(&choose)) {
    ResetSwatches();
    const COLORREF c = choose.rgbResult;
    // A COLORREF holds red in its lowest byte, so the channels are swapped and made opaque:
    // 0x00FF7033 becomes 0xFF3370FF.
    const uint32_t argb = 0xFF000000u | static_cast<uint32_t>(GetRValue(c)) << 16 |
                          static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
    if (owner_ != nullptr) owner_->OnColorSelected(UiLib::ThemeColorValue(argb));
  }
  // Cleared before Close, or OnClose would refuse it. A cancelled dialog also gets here and closes
  // the picker without reporting a colour.
  dialog_open_ = false;
  Close(1);
  ::EnableWindow(hwnd_, TRUE);
}

void SelectColorWnd::Notify(UiLib::UiNotification& msg) {
  if (UiLib::detail::EqualsAsciiNoCase(msg.sType.GetData(), u"windowinit")) {
    OnWindowInit();
  } else if (msg.sType == u"click" && msg.pSender != nullptr) {
    if (msg.pSender == more_) {
      OpenMoreColors();
    } else {
      ResetSwatches();
      // Marks the clicked swatch through its parent, after the reset so that the new mark is not
      // wiped.
      if (CControlUI* frame = msg.pSender->GetParent()) frame->SetBkColor(frame->GetBkColor3());
      // Forcing full alpha keeps a black swatch at 0xFF000000, distinct from the 0 that stands for
      // transparent.
      const uint32_t color =
          msg.pSender == transparent_ ? 0u : msg.pSender->GetBkColor().Resolve() | 0xFF000000u;
      if (owner_ != nullptr) owner_->OnColorSelected(UiLib::ThemeColorValue(color));
      Close(1);
    }
  }
  WindowImplBase::Notify(msg);
}

LRESULT SelectColorWnd::OnKillFocus(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) {
  // For this message wparam is the window gaining the focus, or null. The picker, its children and
  // windows it owns do not close it; null does.
  HWND gaining = reinterpret_cast<HWND>(wparam);
  const bool ours =
      gaining != nullptr &&
      (gaining == hwnd_ || ::GetWindow(gaining, GW_OWNER) == hwnd_ || ::IsChild(hwnd_, gaining));
  if (!dialog_open_ && !ours) Close(1);
  return WindowImplBase::OnKillFocus(msg, wparam, lparam, handled);
}

LRESULT SelectColorWnd::OnClose(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) {
  if (dialog_open_) return 0;  // handled: not closed
  return WindowImplBase::OnClose(msg, wparam, lparam, handled);
}

void SelectColorWnd::OnFinalMessage(HWND hwnd) {
  // The owner is told while the object is still whole. The delete has to stay last, as no member
  // may be touched after it.
  if (owner_ != nullptr) owner_->OnColorWndClosed();
  WindowImplBase::OnFinalMessage(hwnd);
  delete this;
}

}  // namespace lumo
