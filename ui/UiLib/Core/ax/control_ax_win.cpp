/*
 * Connects controls to the accessibility layer: they describe themselves in node data, carry out
 * actions and raise events. A control's AxControl is created on first demand, registered with the
 * manager under its unique id, which is how window messages find it, and removed again by
 * ReleaseAxControl. Containers add scrolling and release their children's objects too.
 */
#include "ui/UiLib/Core/ax/ax_control.h"
#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/ax/focus_navigator.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

void CControlUI::GetAxNodeData(AxNodeData* node) {
  if (node == nullptr) return;
  // An explicit accessibility name wins over the visible text; if both are empty, no name is set.
  if (!accessibility_name_.IsEmpty()) {
    node->SetName(accessibility_name_);
  } else if (!GetText().IsEmpty()) {
    node->SetName(GetText());
  }
  node->role = kAxRolePane;
  if (manager_ != nullptr && manager_->GetFocus() == this) node->AddState(kAxStateFocused);
  if (IsEnabled()) node->AddState(kAxStateFocusable);
}

bool CControlUI::PerformAccessibilityAction(const AxActionData& action) {
  if (action.kind == kAxActionDefault && manager_ != nullptr && manager_->IsAxActive() &&
      IsEnabled()) {
    Activate();
  }
  return false;
}

void CControlUI::SetAccessibilityName(const char16_t* name) {
  // Setting an equal name returns early, so listeners get no event without a change.
  if (accessibility_name_ == CUiString(name)) return;
  accessibility_name_ = name;
  RaiseAxEvent(kAxEventNameChanged);
}

void CControlUI::SetAccessibilityValue(const char16_t* value) {
  if (accessibility_value_ == CUiString(value)) return;
  accessibility_value_ = value;
  RaiseAxEvent(kAxEventValueChanged);
}

// Only reads the id and does not create the AxControl; 0 means none exists yet.
int CControlUI::GetAccessibilityId() const {
  return ax_control_ != nullptr ? ax_control_->GetUniqueId() : 0;
}

// The control owns the object and the manager keeps a pointer for lookup. Without a manager
// nothing is created, and the result is null unless one already exists.
AxControl* CControlUI::GetAxControl() {
  if (ax_control_ == nullptr && manager_ != nullptr) {
    ax_control_ = new AxControl(this);
    manager_->AddAxNode(ax_control_->GetUniqueId(), ax_control_);
  }
  return ax_control_;
}

void CControlUI::ReleaseAxControl() {
  if (ax_control_ == nullptr) return;
  // Unregistering comes first because the id is read from the object, and the manager must not
  // keep a pointer to a deleted one.
  if (manager_ != nullptr) manager_->RemoveAxNode(ax_control_->GetUniqueId());
  delete ax_control_;
  ax_control_ = nullptr;
}

void CControlUI::RaiseAxEvent(int event) {
  // Tested before GetAxControl, so raising events creates no objects while accessibility is off.
  if (manager_ == nullptr || !manager_->IsAxActive()) return;
  CControlUI* root = manager_->GetRoot();
  if (root != this && !IsDescendantOf(root, false)) return;
  if (AxControl* ax = GetAxControl()) ax->FireEvent(event);
}

// Climbs the parent chain and searches only once scope is reached; a scope that is not an ancestor
// or the control itself gives null.
CControlUI* CControlUI::FindNextFocus(CControlUI* scope, CControlUI* from, int direction) {
  if (scope == this) return CFocusNavigator::GetInstance()->FindNextFocus(scope, from, direction);
  return parent_ != nullptr ? parent_->FindNextFocus(scope, from, direction) : nullptr;
}

void CContainerUI::GetAxNodeData(AxNodeData* node) {
  CControlUI::GetAxNodeData(node);
  if (node == nullptr) return;
  const SIZE range = GetScrollRange();
  const SIZE pos = GetScrollPos();
  // An axis with no range gets no attributes. With range.cy 300, pos.cy 40 and range.cx 0, only
  // the vertical values 0, 300 and 40 are added.
  if (range.cy > 0) {
    node->AddIntAttribute(kAxIntVScrollMin, 0);
    node->AddIntAttribute(kAxIntVScrollMax, range.cy);
    node->AddIntAttribute(kAxIntVScrollPos, pos.cy);
  }
  if (range.cx > 0) {
    node->AddIntAttribute(kAxIntHScrollMin, 0);
    node->AddIntAttribute(kAxIntHScrollMax, range.cx);
    node->AddIntAttribute(kAxIntHScrollPos, pos.cx);
  }
}

bool CContainerUI::PerformAccessibilityAction(const AxActionData& action) {
  if (action.kind != kAxActionScrollTo) return CControlUI::PerformAccessibilityAction(action);
  SetScrollPos({action.x, action.y});
  return true;
}

void CContainerUI::ReleaseAxControl() {
  // Children go before the container itself; those that never had an AxControl return at once.
  for (int i = 0; i < items_.GetSize(); ++i)
    static_cast<CControlUI*>(items_[i])->ReleaseAxControl();
  CControlUI::ReleaseAxControl();
}

}  // namespace UiLib
