// The base of the fragments that form the body of the engine's common dialog. A fragment
// knows its dialog only through the delegate the dialog sets.
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/layout/window_fragment.h"

namespace UiLib {
class CButtonUI;
class CFragmentContainerUI;
}  // namespace UiLib

namespace lumo {

class DialogBaseFragment : public UiLib::WindowFragment {
 public:
  // What the dialog does for its body; the common dialog implements it.
  class IDialogBaseFragmentDelegate {
   public:
    // Both 0: the dialog lays itself out again for its content; a non-zero side becomes the
    // dialog's fixed size on that side.
    virtual void ResizeToContent(int cx, int cy) = 0;
    // The button of a dialog button id (1 primary, 2 cancel, 3 secondary), when present.
    virtual void EnableDialogButton(int id, bool enable) = 0;
    virtual void CloseDialog() = 0;
    virtual UiLib::CButtonUI* GetDialogButton(int id) = 0;
    virtual HWND GetOwnerWindow() = 0;
    // Centres the dialog again unless it was placed explicitly.
    virtual void Recenter() = 0;

   protected:
    ~IDialogBaseFragmentDelegate() = default;
  };

  // The fragment's identity, by which unique dialogs are told apart; empty in the base.
  virtual UiLib::CUiString GetFragmentName() const { return UiLib::CUiString(); }
  // A dialog button was pressed (before the dialog decides to close).
  virtual void OnButtonClicked(int button_id) {}
  virtual bool ShouldCloseOnButton(int button_id) { return true; }
  // The default text of a string id. No string provider is installed in this system, so
  // the text is always empty.
  virtual UiLib::CUiString GetString(int string_id) const { return UiLib::CUiString(); }
  // The dialog's height follows the fragment's content; its width is the preferred width.
  virtual bool IsHeightWrapContent() const { return true; }
  virtual bool IsWidthWrapContent() const { return false; }
  // 260 x 160 at 96 DPI, scaled.
  virtual SIZE GetPreferredSize() const;

  void SetDelegate(IDialogBaseFragmentDelegate* delegate) { delegate_ = delegate; }
  IDialogBaseFragmentDelegate* GetDelegate() const { return delegate_; }

 protected:
  // Asks the dialog to fit its content and centre itself again; nothing without a dialog.
  void RefitDialog();

 private:
  IDialogBaseFragmentDelegate* delegate_ = nullptr;
};

// Hosts the fragment in the container (which owns it from now on); false for no fragment.
bool AddFragmentChecked(UiLib::CFragmentContainerUI* container, UiLib::WindowFragment* fragment);

}  // namespace lumo
