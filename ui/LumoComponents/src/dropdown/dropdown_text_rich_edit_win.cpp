/*
 * Ties a rich edit's text and keys to a drop-down window. A text change closes the window, updates
 * its fragment or opens a new one through the factory; a key goes to the open fragment first and
 * to the rich edit only if refused. Both paths depend on window_, which is cleared before a close
 * is posted, so a window on its way out gets no more text or keys.
 */
#include "ui/LumoComponents/src/dropdown/dropdown_text_rich_edit.h"

namespace lumo {

DropdownTextRichEdit::DropdownTextRichEdit() = default;

DropdownTextRichEdit::~DropdownTextRichEdit() {
  if (window_ != nullptr) {
    // Closing only posts WM_CLOSE: the window's end comes after the edit is gone.
    DropdownWindow* window = window_;
    window_ = nullptr;
    window->DetachOwner();
    window->Close(1);
  }
}

void DropdownTextRichEdit::CloseDropdown() {
  if (window_ == nullptr) return;
  // Forgotten for good: a window opened before this one ends must not be forgotten in its
  // place when this one's end is told.
  DropdownWindow* window = window_;
  window_ = nullptr;
  window->DetachOwner();
  window->Close(1);
}

void DropdownTextRichEdit::OnTextChanged() {
  const UiLib::CUiString text = GetText();
  if (text.IsEmpty()) {
    CloseDropdown();
    return;
  }
  if (window_ != nullptr) {
    // A fragment that does not implement IDropdownText stays open with its content unchanged.
    if (auto* target = dynamic_cast<IDropdownText*>(window_->GetFragment())) target->SetText(text);
    return;
  }
  if (factory_ == nullptr || GetManager() == nullptr) return;
  DropdownBaseFragment* fragment = factory_->Create(this);
  if (fragment == nullptr) return;
  // The text goes in before Open, so the fragment already holds it when the window hosts and
  // measures it.
  if (auto* target = dynamic_cast<IDropdownText*>(fragment)) target->SetText(text);
  // Stays null when the window cannot be made, so the next text change tries again.
  window_ = DropdownWindow::Open(this, fragment, this);
}

bool DropdownTextRichEdit::OfferKey(UiLib::UiEvent& event) {
  if (window_ == nullptr || window_->GetFragment() == nullptr) return false;
  DropdownBaseFragment* fragment = window_->GetFragment();
  switch (event.chKey) {
    case VK_DOWN:
      return fragment->OnArrowDown(event);
    case VK_UP:
      return fragment->OnArrowUp(event);
    case VK_RETURN:
      return fragment->OnReturnKey(event);
    case VK_SPACE:
      return fragment->OnSpaceKey(event);
    default:
      return false;
  }
}

void DropdownTextRichEdit::DoEvent(UiLib::UiEvent& event) {
  if (event.Type == UiLib::kEventKeyDown && OfferKey(event)) return;
  UiLib::CRichEditUI::DoEvent(event);
}

LRESULT DropdownTextRichEdit::MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam,
                                             bool& handled) {
  if (msg == WM_KEYDOWN && window_ != nullptr && IsVisible() && IsEnabled() && IsEditFocused()) {
    UiLib::UiEvent event;
    event.Type = UiLib::kEventKeyDown;
    event.pSender = this;
    event.chKey = static_cast<char16_t>(wparam);
    event.wParam = wparam;
    event.lParam = lparam;
    event.dwTimestamp = ::GetTickCount();
    if (OfferKey(event)) {
      // Return and Space also produce a WM_CHAR, 13 or 32, after their key-down; it has to be
      // dropped too, or the edit would insert it. An arrow key produces none, so 0 is stored and
      // nothing is swallowed.
      swallow_char_ = wparam == VK_RETURN ? u'\r' : wparam == VK_SPACE ? u' ' : 0;
      handled = true;
      return 0;
    }
  }
  if (msg == WM_CHAR && swallow_char_ != 0 && wparam == swallow_char_) {
    swallow_char_ = 0;
    handled = true;
    return 0;
  }
  // A key-down that was not consumed drops the mark, so one left without its character cannot eat
  // a later Return or Space.
  if (msg == WM_KEYDOWN) swallow_char_ = 0;
  return UiLib::CRichEditUI::MessageHandler(msg, wparam, lparam, handled);
}

void DropdownTextRichEdit::SetAttribute(const char16_t* name, const char16_t* value) {
  UiLib::CRichEditUI::SetAttribute(name, value);
}

}  // namespace lumo
