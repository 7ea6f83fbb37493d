// The colour picker popup under a colour field: swatches (containers in "allLayout" holding
// buttons of their colour), "transparentBtn" in background mode, and "moreBtn" for the
// system colour dialog. A pick, the loss of the focus or the end of the system dialog closes
// it; it tells its owner when it is gone and deletes itself.
#pragma once

#include "ui/LumoComponents/src/compositions/select_color_composition.h"
#include "ui/UiLib/Core/window/window_impl_base.h"

namespace UiLib {
class CContainerUI;
}  // namespace UiLib

namespace lumo {

class SelectColorWnd : public UiLib::WindowImplBase {
 public:
  static constexpr char16_t kLayout[] = u"lumo\\Composition\\SubWindow\\SelectColorWnd.xml";

  // `anchor` is the screen point of the window's top-left corner, less 5 dp down.
  SelectColorWnd(SelectColorOwnWndInterface* owner, HWND owner_window, POINT anchor, bool bk_mode,
                 const UiLib::ThemeColorValue& start_color);

  const char16_t* GetWindowClassName() const override { return u"SelectColorWnd"; }
  UiLib::CUiString GetSkinFolder() override { return UiLib::CUiString(); }
  UiLib::CUiString GetSkinFile() override { return UiLib::CUiString(kLayout); }
  // Tells the owner, then the base's step, then the object deletes itself.
  void OnFinalMessage(HWND hwnd) override;
  LRESULT OnKillFocus(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override;
  // Refused while the system dialog runs: a close queued before it opened would otherwise
  // end the window, and the object, inside the dialog's loop. The dialog's end closes it.
  LRESULT OnClose(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override;
  void Notify(UiLib::UiNotification& msg) override;

  // The field is going away: nothing is told to it any more.
  void ForgetOwner() { owner_ = nullptr; }
  bool IsDialogOpen() const { return dialog_open_; }

 private:
  ~SelectColorWnd() override = default;
  void OnWindowInit();
  void ResetSwatches();
  void OpenMoreColors();

  SelectColorOwnWndInterface* owner_;
  HWND owner_window_;
  POINT anchor_;
  bool bk_mode_;
  UiLib::ThemeColorValue start_color_;
  UiLib::CControlUI* transparent_ = nullptr;
  UiLib::CControlUI* more_ = nullptr;
  UiLib::CContainerUI* all_ = nullptr;
  bool dialog_open_ = false;
};

}  // namespace lumo
