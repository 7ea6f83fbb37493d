/*
 * Answers accessibility queries about a window by asking the live control tree. An AxClient stands
 * for the client area and has the root control as its one child; below it, an AxControl finds its
 * parent, children and neighbours through its control and hands out their nodes. The base
 * destructor shared by both gives up the node that their constructors made. A null control or
 * manager gives an empty answer, such as null or 0.
 */
#include "ui/UiLib/Core/ax/ax_control.h"

#include "ui/UiLib/Core/ax/ax_node.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {
namespace {

// Null for a null control and for one without a delegate, so callers can pass on whatever a lookup
// returned. Takes no reference itself.
AxNode* NodeOf(CControlUI* control) {
  if (control == nullptr) return nullptr;
  AxControl* ax = control->GetAxControl();
  return ax != nullptr ? ax->GetNode() : nullptr;
}

}  // namespace

AxNodeDelegate::~AxNodeDelegate() {
  if (node_ == nullptr) return;
  // Accessibility clients may hold references that keep the node alive after the Release below, so
  // it is cut off from this delegate first.
  node_->Disconnect();
  node_->Release();
}

AxControl::AxControl(CControlUI* control) : control_(control) { node_ = new AxNode(this); }

HWND AxControl::GetTargetWindow() {
  if (control_ == nullptr || control_->GetManager() == nullptr) return nullptr;
  return control_->GetManager()->GetPaintWindow();
}

AxNode* AxControl::GetParentNode() {
  if (control_ == nullptr) return nullptr;
  // A parent without a node ends the search with null; the window's root node is the answer just
  // for the manager's root control.
  if (CControlUI* parent = control_->GetAccessibilityParent()) return NodeOf(parent);
  CPaintManagerUI* manager = control_->GetManager();
  if (manager != nullptr && manager->GetRoot() == control_) return manager->GetAxRootNode();
  return nullptr;
}

const AxNodeData& AxControl::GetData() {
  // Starts from blank, so nothing from the previous call survives. The returned reference shows
  // the new values after the next call.
  data_ = AxNodeData();
  if (control_ != nullptr) control_->GetAxNodeData(&data_);
  return data_;
}

int AxControl::GetChildCount() {
  if (control_ == nullptr) return 0;
  int visible = 0;
  for (int i = 0; i < control_->GetChildCount(); ++i) {
    CControlUI* child = control_->GetChildAt(i);
    // The same test as in ChildAt; the two must agree, or indexes below the count would find no
    // child.
    if (child != nullptr && child->IsShown()) ++visible;
  }
  return visible;
}

AxNode* AxControl::ChildAt(int index) {
  if (control_ == nullptr || index < 0) return nullptr;
  for (int i = 0; i < control_->GetChildCount(); ++i) {
    CControlUI* child = control_->GetChildAt(i);
    if (child == nullptr || !child->IsShown()) continue;
    // Counts down over shown children: with A, a hidden B and C, index 1 drops to 0 at A, skips B
    // and matches C.
    if (index-- == 0) return NodeOf(child);
  }
  return nullptr;
}

AxNode* AxControl::GetFocusedNode() {
  if (control_ == nullptr || control_->GetManager() == nullptr) return nullptr;
  CPaintManagerUI* manager = control_->GetManager();
  // The manager has a focused control of its own, which counts here only while its paint window
  // holds the system's keyboard focus.
  if (::GetFocus() != manager->GetPaintWindow()) return nullptr;
  return NodeOf(manager->GetFocus());
}

bool AxControl::PerformAction(const AxActionData& action) {
  return control_ != nullptr && control_->PerformAccessibilityAction(action);
}

bool AxControl::GetBoundsInScreen(RECT* bounds) {
  if (bounds == nullptr || control_ == nullptr) return false;
  *bounds = control_->GetPos();
  RECT window{};
  // The control's position is relative to the window: a left edge of 10 in a window at 300 becomes
  // 310. If the window has no rectangle, the position stays unshifted.
  if (GetWindowRect(GetTargetWindow(), &window)) OffsetRect(bounds, window.left, window.top);
  return true;
}

AxNode* AxControl::GetNavigationTarget(int kind) {
  if (control_ == nullptr) return nullptr;
  CControlUI* parent = control_->GetParent();
  if (parent == nullptr) return nullptr;
  // GetInterface returns an untyped pointer, so the cast relies on this name yielding an
  // IContainerUI.
  auto* container = static_cast<IContainerUI*>(parent->GetInterface(u"IContainer"));
  if (parent->GetInterface(u"Container") == nullptr || container == nullptr) return nullptr;
  const int i = container->GetItemIndex(control_);
  if (i < 0) return nullptr;
  // Stays -1 for a kind the parent's layout does not handle, which the range check below turns
  // into null. Kinds 5 and 6 step forward and back in every layout: from item 2 of three, 5 gives
  // 3, which is past the end.
  int t = -1;
  const bool horizontal = parent->GetInterface(u"HorizontalLayout") != nullptr;
  const bool vertical = parent->GetInterface(u"VerticalLayout") != nullptr;
  if (horizontal) {
    if (kind == 3 || kind == 5) t = i + 1;
    if (kind == 4 || kind == 6) t = i - 1;
  } else if (vertical) {
    if (kind == 2 || kind == 5) t = i + 1;
    if (kind == 1 || kind == 6) t = i - 1;
  } else {
    if (kind == 2 || kind == 3 || kind == 5) t = i + 1;
    if (kind == 1 || kind == 4 || kind == 6) t = i - 1;
  }
  if (t < 0 || t >= container->GetCount()) return nullptr;
  return NodeOf(container->GetItemAt(t));
}

// The point is compared with GetPos unshifted, so it must be in the window's coordinates, not the
// screen's as in GetBoundsInScreen.
AxNode* AxControl::HitTest(int x, int y) {
  if (control_ == nullptr || control_->GetManager() == nullptr) return nullptr;
  const RECT& r = control_->GetPos();
  if (x < r.left || x > r.right || y < r.top || y > r.bottom) return nullptr;
  // A blank control is no node of the tree: the point belongs to what holds it.
  CControlUI* found = control_->GetManager()->FindControl(POINT{x, y});
  while (found != nullptr && found != control_ && !found->IsShown()) found = found->GetParent();
  // Null when the point hit no control or the walk ran out of parents.
  return NodeOf(found);
}

CUiString AxControl::GetName() {
  return control_ != nullptr ? control_->GetAccessibilityName() : CUiString();
}

CUiString AxControl::GetValue() {
  return control_ != nullptr ? control_->GetAccessibilityValue() : CUiString();
}

int32_t AxControl::GetRole() {
  if (control_ == nullptr) return kAxRoleUnspecified;
  return RoleFromName(control_->GetAccessibilityRole());
}

// The constructor makes the node, so there is no null check.
void AxControl::FireEvent(int32_t event) { node_->FireEvent(event); }

AxClient::AxClient(CPaintManagerUI* manager) : manager_(manager) {
  // The window is read once, so the manager should have its paint window by now. Without a manager
  // the node stays null, which the base destructor allows for.
  if (manager_ != nullptr) node_ = new AxRootNode(this, manager_->GetPaintWindow());
}

HWND AxClient::GetTargetWindow() {
  return manager_ != nullptr ? manager_->GetPaintWindow() : nullptr;
}

int AxClient::GetChildCount() {
  // The root counts even when hidden, unlike the children of a control.
  return manager_ != nullptr && manager_->GetRoot() != nullptr ? 1 : 0;
}

AxNode* AxClient::ChildAt(int index) {
  if (index != 0 || manager_ == nullptr) return nullptr;
  return NodeOf(manager_->GetRoot());
}

AxNode* AxClient::GetFocusedNode() {
  return manager_ != nullptr ? NodeOf(manager_->GetFocus()) : nullptr;
}

int32_t AxClient::GetRole() {
  return manager_ != nullptr ? manager_->GetAxWindowRole() : kAxRoleClient;
}

}  // namespace UiLib
