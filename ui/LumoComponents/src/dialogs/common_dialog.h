// The engine's standard message and confirmation dialog: a skinned shadow window whose
// layout follows the dialog type, whose body is a fragment in the fragment stack
// "dialog_content", and which has up to three buttons ("primary_button", "cancel_button",
// "secondary_button"); a button whose text is empty (none in the info, no default of the body)
// is hidden. The result (accepted, which button) reaches the caller's callback once,
// when the dialog is gone. UI thread only.
#pragma once

#include <functional>
#include <unordered_map>

#include "platform/win32.h"
#include "ui/LumoComponents/src/dialogs/dialog_base_fragment.h"
#include "ui/controls/shadow/shadow_wnd.h"

namespace UiLib {
class CButtonUI;
class CContainerUI;
class CFragmentStackUI;
class CTabLayoutUI;
}  // namespace UiLib

namespace lumo {

enum DialogButtonId : int {
  kDialogButtonNone = 0,
  kDialogButtonPrimary = 1,
  kDialogButtonCancel = 2,
  kDialogButtonSecondary = 3,
};

// 1 and 2 confirm (the dialog panel and the window surface as background), 3 alert-confirm,
// 4 confirm with a third button, 5 alert-confirm with a third button; anything else alert.
using DialogType = int32_t;

// "primary_button", "cancel_button", "secondary_button"; any other name is none.
DialogButtonId ButtonIdFromName(const UiLib::CUiString& name);

struct CommonDialogInfo {
  HWND owner = nullptr;
  // 1: at the owner's top-left corner plus (30, 30) dp, when there is an owner; else centred.
  int32_t placement = 0;
  bool show_in_taskbar = false;
  UiLib::CUiString title;
  UiLib::CUiString content;
  UiLib::CUiString detail;
  // An icon id of the icon control; non-zero also selects the text body's icon layout.
  int32_t content_icon = 0;
  // At most one open dialog per body fragment identity.
  bool unique = false;
  // 1: the owner is disabled while the dialog is open.
  int32_t modal = 0;
  // An icon resource id for the window; 0: none.
  int32_t window_icon = 0;
  std::function<void(bool accepted, DialogButtonId button)> on_result;
  DialogType type = 0;
  std::unordered_map<int, std::u16string> button_texts;
  bool dark = false;
  bool align_left = false;
};

// The starting point callers copy: type 1, modal 1, everything else empty.
const CommonDialogInfo& DefaultDialogInfo();

class CommonDialog : public UiLib::ShadowWnd,
                     public DialogBaseFragment::IDialogBaseFragmentDelegate {
 public:
  // A text body with the info's content, detail and icon, fitted to its text (a layout
  // without "dialog_content" shows no body). Null when nothing was shown.
  static HWND ShowTextDialog(const CommonDialogInfo& info);
  // Opens the dialog around `fragment`, which it owns from now on. Null, with the fragment
  // deleted, for a unique dialog whose fragment identity is open already; null when the
  // window cannot be made, after the callback has heard (false, 0) and the dialog and its
  // fragment are gone.
  static HWND ShowWithFragment(const CommonDialogInfo& info, DialogBaseFragment* fragment);
  // The open dialog of a window, or null.
  static CommonDialog* FromWindow(HWND hwnd);

  // Leaves the registries, then tells the callback (accepted, pressed button).
  ~CommonDialog() override;

  const char16_t* GetWindowClassName() const override { return u"LumoDialog"; }
  void InitWindow() override;
  UiLib::CUiString GetSkinFolder() override { return UiLib::CUiString(); }
  // The layout of the dialog type (see DialogType).
  UiLib::CUiString GetSkinFile() override;
  // No caption bar.
  UiLib::CUiString GetNonClientBarFile() override { return UiLib::CUiString(); }
  // Maximising (also a caption double click) is swallowed.
  LRESULT OnSysCommand(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override;
  // Ctrl+Enter acts as the primary button, while there is one, shown and enabled.
  LRESULT OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override;
  // A click of a dialog button; the shadow window's caption buttons are not handled.
  void OnCaptionClick(UiLib::UiNotification& msg) override;

  // The info's text for the button's name when it has one, else the body's default.
  std::u16string GetButtonText(const UiLib::CUiString& name) const;
  // Records the button and whether it accepts, tells the body, and closes unless the body
  // keeps the dialog open. Nothing for kDialogButtonNone.
  void OnDialogButton(int id);

  void ResizeToContent(int cx, int cy) override;
  void EnableDialogButton(int id, bool enable) override;
  void CloseDialog() override { Close(1); }
  UiLib::CButtonUI* GetDialogButton(int id) override;
  HWND GetOwnerWindow() override { return info_.owner; }
  void Recenter() override;

  UiLib::CContainerUI* GetRootLayout() const { return root_layout_; }
  UiLib::CFragmentStackUI* GetContentStack() const { return content_stack_; }
  DialogBaseFragment* GetFragment() const { return fragment_; }

 private:
  CommonDialog(DialogBaseFragment* fragment, CommonDialogInfo info);

  DialogBaseFragment* fragment_;
  UiLib::CFragmentStackUI* content_stack_ = nullptr;
  UiLib::CContainerUI* root_layout_ = nullptr;
  UiLib::CTabLayoutUI* button_layout_ = nullptr;
  UiLib::CButtonUI* primary_ = nullptr;
  UiLib::CButtonUI* cancel_ = nullptr;
  UiLib::CButtonUI* secondary_ = nullptr;
  std::u16string unique_key_;
  bool unique_;
  std::function<void(bool, DialogButtonId)> on_result_;
  CommonDialogInfo info_;
  DialogButtonId pressed_ = kDialogButtonNone;
  bool accepted_ = false;
  HWND own_hwnd_ = nullptr;
  // The content stack owns the body once it is hosted; until then the dialog does.
  bool fragment_hosted_ = false;
};

}  // namespace lumo
