// The drop-down window: a borderless, never-activated shadowed popup whose top-left corner
// sits at its owner control's bottom-left corner and which shows one fragment. It closes when
// the owner loses the focus, on Escape in the owner's window, and when that window loses the
// focus or gets a non-client click. The owner hears of its end through its delegate.
#pragma once

#include <memory>

#include "ui/UiLib/Core/base/event_source.h"
#include "ui/UiLib/Core/layout/window_fragment.h"
#include "ui/UiLib/Core/paint/ui_event.h"
#include "ui/UiLib/Core/paint/ui_notify.h"
#include "ui/controls/shadow/shadow_wnd.h"

namespace UiLib {
class CFragmentStackUI;
}  // namespace UiLib

namespace lumo {

// What a fragment may ask of its window.
class IDropdownFragmentDelegate {
 public:
  virtual void RequestClose() = 0;
  virtual void RequestResize() = 0;

 protected:
  ~IDropdownFragmentDelegate() = default;
};

// What the window tells its owner.
class IDropdownWindowDelegate {
 public:
  virtual void OnDropdownWindowDestroyed() = 0;

 protected:
  ~IDropdownWindowDelegate() = default;
};

// The content of a drop-down window.
class DropdownBaseFragment : public UiLib::WindowFragment {
 public:
  virtual UiLib::CUiString GetWindowClassName() const { return UiLib::CUiString(); }
  // The owner's bottom-left corner in its window's client coordinates.
  virtual POINT GetAnchorPoint() const;
  // -1 a side that wraps its content.
  virtual SIZE GetWindowSize() const { return {-1, -1}; }
  // Keys the owner passes on while the window is open; true consumes them.
  virtual bool OnArrowUp(UiLib::UiEvent& event) { return false; }
  virtual bool OnArrowDown(UiLib::UiEvent& event) { return false; }
  virtual bool OnReturnKey(UiLib::UiEvent& event) { return false; }
  virtual bool OnSpaceKey(UiLib::UiEvent& event) { return false; }

  void SetFragmentDelegate(IDropdownFragmentDelegate* delegate) { delegate_ = delegate; }
  IDropdownFragmentDelegate* GetFragmentDelegate() const { return delegate_; }
  void SetOwnerControl(UiLib::CControlUI* owner) { owner_ = owner; }
  UiLib::CControlUI* GetOwnerControl() const { return owner_; }

 private:
  IDropdownFragmentDelegate* delegate_ = nullptr;
  UiLib::CControlUI* owner_ = nullptr;
};

class DropdownWindow : public UiLib::ShadowWnd, public IDropdownFragmentDelegate {
 public:
  static constexpr char16_t kLayout[] = u"lumo\\Dropdown\\DropdownWindow.xml";

  // Creates the window for `owner` around `fragment`, which it owns from now on (its fragment
  // stack, once hosted), and shows it without the focus. Null when the window cannot be made:
  // the window and the fragment are gone then, and the owner delegate has heard.
  static DropdownWindow* Open(UiLib::CControlUI* owner, DropdownBaseFragment* fragment,
                              IDropdownWindowDelegate* owner_delegate);
  // Tells the owner delegate, then takes the delegate and filters off the owner.
  ~DropdownWindow() override;

  const char16_t* GetWindowClassName() const override { return u"DropdownWindow"; }
  UiLib::CUiString GetSkinFile() override { return UiLib::CUiString(kLayout); }
  UiLib::CUiString GetSkinFolder() override { return UiLib::CUiString(); }
  UiLib::CUiString GetNonClientBarFile() override { return UiLib::CUiString(); }
  // The closing triggers, the fragment in "content", the size and the place.
  void InitWindow() override;
  void OnFinalMessage(HWND hwnd) override;

  void RequestClose() override;
  void RequestResize() override;

  // The owner is going away: the owner delegate, the event delegate and the filters leave
  // it now, so nothing that comes later reaches it.
  void DetachOwner();

  DropdownBaseFragment* GetFragment() const { return fragment_; }
  UiLib::CControlUI* GetOwnerControl() const { return owner_; }

 private:
  bool OnOwnerEvent(void* param);
  LRESULT OnOwnerPreMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  LRESULT OnOwnerMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  DropdownWindow(UiLib::CControlUI* owner, DropdownBaseFragment* fragment,
                 IDropdownWindowDelegate* owner_delegate);
  void RemoveOwnerHooks();

  UiLib::CControlUI* owner_;
  DropdownBaseFragment* fragment_;
  // Owns the fragment once it is hosted; until then the window does.
  UiLib::CFragmentStackUI* content_ = nullptr;
  IDropdownWindowDelegate* owner_delegate_;
  // The manager the filters were put in, kept apart from the owner that may go first.
  UiLib::CPaintManagerUI* owner_manager_ = nullptr;
  std::unique_ptr<UiLib::CDelegateBase> event_delegate_;
  std::unique_ptr<UiLib::CMessageFilterDelegateBase> pre_filter_;
  std::unique_ptr<UiLib::CMessageFilterDelegateBase> filter_;
  bool hooks_installed_ = false;
};

}  // namespace lumo
