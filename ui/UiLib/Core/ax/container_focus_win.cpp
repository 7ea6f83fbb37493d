/*
 * Moves keyboard focus inside a container that acts as a focus group, turning keys into a
 * direction and a starting control for CFocusNavigator.
 */
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/ax/focus_navigator.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

CControlUI* CContainerUI::GetFocusEntry() {
  return CFocusNavigator::GetInstance()->FindNextFocus(this, nullptr, kFocusNext);
}

// A group that is not itself a tab stop passes focus to its entry control; if there is none, focus
// stays where it was.
void CContainerUI::SetFocus() {
  if (!focus_group_ || focus_group_tab_stop_) {
    CControlUI::SetFocus();
    return;
  }
  if (CControlUI* entry = GetFocusEntry()) entry->SetFocus();
}

bool CContainerUI::FocusGroupKey(const UiEvent& event) {
  if (!focus_group_ || event.Type != kEventKeyDown) return false;
  CControlUI* focus = manager_ != nullptr ? manager_->GetFocus() : nullptr;
  int direction = kFocusDown;
  CControlUI* start = focus;
  switch (event.chKey) {
    case VK_END:
      direction = kFocusPrevious;
      start = nullptr;
      break;
    // Home makes the same request as GetFocusEntry: next, with no starting control.
    case VK_HOME:
      direction = kFocusNext;
      start = nullptr;
      break;
    case VK_LEFT:
      direction = kFocusLeft;
      break;
    case VK_UP:
      direction = kFocusUp;
      break;
    case VK_RIGHT:
      direction = kFocusRight;
      break;
    default:
      break;
  }
  // A focused descendant sends the request up its parents until it reaches this container. Without
  // one, the navigator is asked directly.
  CControlUI* next = focus != nullptr && focus != this
                         ? focus->FindNextFocus(this, start, direction)
                         : CFocusNavigator::GetInstance()->FindNextFocus(this, start, direction);
  if (next != nullptr) next->SetFocus();
  return true;
}

}  // namespace UiLib
