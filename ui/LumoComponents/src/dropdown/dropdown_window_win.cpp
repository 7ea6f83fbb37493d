/*
 * Hosts one fragment in a popup tied to an owner control. Open creates and shows the window;
 * InitWindow hooks the owner and its window's messages, hosts the fragment, then sizes and places
 * the popup. A lost focus, Escape or a frame click arrives through those hooks and ends in Close.
 * The hooks point back at this object, so they have to come off before it is freed: in DetachOwner
 * when the owner goes first, otherwise in the destructor.
 */
#include "ui/LumoComponents/src/dropdown/dropdown_window.h"

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/fragment_stack.h"

namespace lumo {

using UiLib::CControlUI;

POINT DropdownBaseFragment::GetAnchorPoint() const {
  if (GetOwnerControl() == nullptr) return {0, 0};
  const RECT& r = GetOwnerControl()->GetPos();
  // An owner at left 10, top 10, right 250, bottom 38 gives the point (10, 38).
  return {r.left, r.bottom};
}

DropdownWindow::DropdownWindow(CControlUI* owner, DropdownBaseFragment* fragment,
                               IDropdownWindowDelegate* owner_delegate)
    : ShadowWnd(true), owner_(owner), fragment_(fragment), owner_delegate_(owner_delegate) {
  // Set before the window is created, because InitWindow asks the fragment for a size and an
  // anchor that depend on the owner. The fragment must not be null.
  fragment_->SetOwnerControl(owner_);
  fragment_->SetFragmentDelegate(this);
  SetNoActivate();
}

DropdownWindow* DropdownWindow::Open(CControlUI* owner, DropdownBaseFragment* fragment,
                                     IDropdownWindowDelegate* owner_delegate) {
  auto* window = new DropdownWindow(owner, fragment, owner_delegate);
  HWND parent = owner->GetManager() != nullptr ? owner->GetManager()->GetPaintWindow() : nullptr;
  // A failed creation's final message has deleted the window object.
  if (window->Create(parent, u"DropDownWindow", WS_POPUP, WS_EX_TOOLWINDOW, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT) == nullptr) {
    return nullptr;
  }
  window->ShowWindow(true, false);
  return window;
}

DropdownWindow::~DropdownWindow() {
  if (owner_delegate_ != nullptr) owner_delegate_->OnDropdownWindowDestroyed();
  RemoveOwnerHooks();
  // A window whose layout never came as far as its fragment stack leaves the fragment here.
  if (content_ == nullptr) delete fragment_;
}

void DropdownWindow::RemoveOwnerHooks() {
  // Both DetachOwner and the destructor come here; the flag makes the second call do nothing.
  if (!hooks_installed_) return;
  hooks_installed_ = false;
  if (owner_ != nullptr) owner_->OnEvent -= *event_delegate_;
  if (owner_manager_ != nullptr) {
    owner_manager_->RemovePreMessageFilter(pre_filter_.get());
    owner_manager_->RemoveMessageFilter(filter_.get());
  }
}

void DropdownWindow::DetachOwner() {
  owner_delegate_ = nullptr;
  // Has to run while owner_ is still set: the event delegate is taken off through that pointer.
  RemoveOwnerHooks();
  owner_ = nullptr;
  if (fragment_ != nullptr) fragment_->SetOwnerControl(nullptr);
}

void DropdownWindow::InitWindow() {
  if (owner_ != nullptr && owner_->GetManager() != nullptr) {
    owner_manager_ = owner_->GetManager();
    // The heap copy outlives the temporary delegate and is kept so that the same delegate can be
    // subtracted from OnEvent later.
    event_delegate_.reset(UiLib::MakeDelegate(this, &DropdownWindow::OnOwnerEvent).Copy());
    owner_->OnEvent += *event_delegate_;
    pre_filter_ = std::make_unique<UiLib::CMessageFilterDelegate<DropdownWindow>>(
        this, &DropdownWindow::OnOwnerPreMessage);
    filter_ = std::make_unique<UiLib::CMessageFilterDelegate<DropdownWindow>>(
        this, &DropdownWindow::OnOwnerMessage);
    owner_manager_->AddPreMessageFilterFirst(pre_filter_.get());
    owner_manager_->AddMessageFilterFirst(filter_.get());
    hooks_installed_ = true;
  }
  CControlUI* content = pm_.FindControl(u"content");
  content_ = content != nullptr
                 ? static_cast<UiLib::CFragmentStackUI*>(content->GetInterface(u"FragmentStack"))
                 : nullptr;
  if (content_ != nullptr) {
    // From here the stack owns the fragment; a non-null content_ tells the destructor not to
    // delete it.
    content_->AddFragment(fragment_);
  } else {
    delete fragment_;
    // Nulled so that the destructor, which deletes the fragment when there is no stack, does not
    // free it twice.
    fragment_ = nullptr;
  }
  const SIZE size = fragment_ != nullptr ? fragment_->GetWindowSize() : SIZE{-1, -1};
  if (CControlUI* root = pm_.GetRoot()) {
    // Root and stack get the same size, for example 240 by -1 under a field 240 wide. Both must be
    // set before AdjustSizeToRoot, which takes the window's size from the root.
    root->SetFixedWidth(size.cx);
    root->SetFixedHeight(size.cy);
  }
  if (content_ != nullptr) {
    content_->SetFixedWidth(size.cx);
    content_->SetFixedHeight(size.cy);
  }
  AdjustSizeToRoot();
  if (fragment_ != nullptr && owner_manager_ != nullptr) {
    POINT at = fragment_->GetAnchorPoint();
    ::ClientToScreen(owner_manager_->GetPaintWindow(), &at);
    ::SetWindowPos(hwnd_, nullptr, at.x, at.y, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE);
  }
}

bool DropdownWindow::OnOwnerEvent(void* param) {
  if (static_cast<UiLib::UiEvent*>(param)->Type == UiLib::kEventKillFocus) Close(1);
  return true;
}

LRESULT DropdownWindow::OnOwnerPreMessage(UINT msg, WPARAM wparam, LPARAM, bool& handled) {
  // Only the Escape key's own messages: other messages may carry 27 as a timer id or as
  // mouse key flags.
  if (wparam == VK_ESCAPE && (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR)) {
    handled = true;
    Close(1);
  }
  return 0;
}

LRESULT DropdownWindow::OnOwnerMessage(UINT msg, WPARAM, LPARAM, bool&) {
  // handled is left alone, so the owner's window still processes the message itself.
  if (msg == WM_KILLFOCUS || msg == WM_NCLBUTTONDOWN) Close(1);
  return 0;
}

void DropdownWindow::OnFinalMessage(HWND hwnd) {
  if (hooks_installed_ && owner_ != nullptr) owner_->OnEvent -= *event_delegate_;
  ShadowWnd::OnFinalMessage(hwnd);
}

void DropdownWindow::RequestClose() { Close(1); }

// Only the size is renewed; the anchor is not asked for again.
void DropdownWindow::RequestResize() { AdjustSizeToRoot(); }

}  // namespace lumo
