/*
 * Keeps a tree as flat list rows: a node's subtree is laid out depth first below it, so adding,
 * removing, expanding and checking all walk the nodes' child links while the list holds the order.
 * Every insertion passes through Hook, which subscribes the view to the node, its folder button
 * and its check box. Their notifications come back to the handlers here, which find the node from
 * the sender and change its descendants. Folder visibility, check box visibility and minimum width
 * are remembered for nodes added later.
 */
#include <algorithm>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/tree_view/detail/tree_item_colors_p.h"
#include "ui/controls/tree_view/tree_view.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

// Compares the class name without regard to case, and only in full: a derived node that reports
// another class name is refused by Add, AddAt and AddNode. Null is refused too.
bool IsTreeNodeClass(CControlUI* control) {
  if (control == nullptr) return false;
  CUiString name(control->GetClass());
  name.MakeLower();
  return name == u"treenodeui";
}

// The node whose row holds the control (the folder button or the check box).
CTreeNodeUI* NodeOfRowChild(CControlUI* control) {
  CControlUI* row = control != nullptr ? control->GetParent() : nullptr;
  return row != nullptr ? CTreeViewUI::AsNode(row->GetParent()) : nullptr;
}

}  // namespace

CTreeViewUI::CTreeViewUI() { GetHeader()->SetVisible(false); }

CTreeViewUI::~CTreeViewUI() = default;

// GetInterface returns a bare void pointer, so it must be cast to ITreeNodeUI first. The second
// cast then adjusts to the node, whose ITreeNodeUI base does not lie at its start.
CTreeNodeUI* CTreeViewUI::AsNode(CControlUI* control) {
  if (control == nullptr) return nullptr;
  auto* node = static_cast<ITreeNodeUI*>(control->GetInterface(u"TreeNode"));
  return node != nullptr ? static_cast<CTreeNodeUI*>(node) : nullptr;
}

void* CTreeViewUI::GetInterface(const char16_t* name) {
  if (Is(name, u"TreeView")) return static_cast<ITreeViewUI*>(this);
  return CListUI::GetInterface(name);
}

template <typename Fn>
void CTreeViewUI::ForEachNode(Fn fn) {
  for (int i = 0; i < GetCount(); ++i) {
    if (CTreeNodeUI* node = AsNode(GetItemAt(i))) fn(node);
  }
}

bool CTreeViewUI::AddNode(CControlUI* node) { return IsTreeNodeClass(node) && Add(AsNode(node)); }

void CTreeViewUI::Hook(CTreeNodeUI* node) {
  node->OnNotify.Add(MakeDelegate(this, &CTreeViewUI::OnDBClickItem));
  node->GetFolderButton()->OnNotify.Add(MakeDelegate(this, &CTreeViewUI::OnFolderChanged));
  node->GetCheckBox()->OnNotify.Add(MakeDelegate(this, &CTreeViewUI::OnCheckBoxChanged));
  node->SetVisibleFolderBtn(folder_visible_);
  node->SetVisibleCheckBtn(check_visible_);
  if (item_min_width_ > 0) node->SetMinWidth(item_min_width_);
}

// The node joins the list before its children, which are appended after it in turn, giving
// depth-first order. The result is that of the node itself; the children's results are not passed
// on.
bool CTreeViewUI::Add(CTreeNodeUI* node) {
  if (!IsTreeNodeClass(node)) return false;
  Hook(node);
  if (!CListUI::Add(node)) return false;
  node->SetTreeView(this);
  for (int i = 0; i < node->GetCountChild(); ++i) Add(node->GetChildNode(i));
  return true;
}

int CTreeViewUI::AddAt(CTreeNodeUI* node, int index) {
  // An index equal to the count appends: a child of the last subtree goes there.
  if (!IsTreeNodeClass(node) || index < 0 || index > GetCount()) return -1;
  Hook(node);
  if (!CListUI::AddAt(node, index)) return -1;
  // Every row the view holds knows its view, so that children added to it later show.
  node->SetTreeView(this);
  // The next free row is carried through the recursion. A node put at 3 with children A (one
  // child) and B takes row 3, A row 4, A's child row 5; AddAt for A returns 6, B goes there, and
  // the call returns 7.
  int next = index + 1;
  for (int i = 0; i < node->GetCountChild(); ++i) {
    const int after = AddAt(node->GetChildNode(i), next);
    if (after < 0) break;
    next = after;
  }
  return next;
}

bool CTreeViewUI::AddAt(CTreeNodeUI* node, CTreeNodeUI* index_node) {
  if (node == nullptr || index_node == nullptr) return false;
  const int at = GetItemIndex(index_node);
  if (at < 0) return false;
  return AddAt(node, at) >= 0;
}

// The subtree goes first, always by child 0, so the loop ends only because node->Remove takes that
// child out of the node's children.
bool CTreeViewUI::Remove(CTreeNodeUI* node) {
  if (node == nullptr || GetItemIndex(node) < 0) return false;
  while (node->IsHasChild()) node->Remove(node->GetChildNode(0));
  // A node removed on its own leaves its parent's children too.
  if (CTreeNodeUI* parent = node->GetParentNode()) {
    // With the parent link cleared, a further Remove for this node goes to CListUI::Remove instead
    // of entering this branch again.
    node->SetParentNode(nullptr);
    parent->RemoveChildNode(node);
    return true;
  }
  return CListUI::Remove(node);
}

bool CTreeViewUI::RemoveAt(int index) {
  CTreeNodeUI* node = AsNode(GetItemAt(index));
  if (node == nullptr) return CListUI::RemoveAt(index);
  return Remove(node);
}

void CTreeViewUI::RemoveAll() { CListUI::RemoveAll(); }

bool CTreeViewUI::OnFolderChanged(void* param) {
  auto* msg = static_cast<UiNotification*>(param);
  if (msg->sType == u"selectchanged") {
    // The folder button and the check box share the row as parent, so the sender is compared with
    // the folder before acting.
    if (CTreeNodeUI* node = NodeOfRowChild(msg->pSender);
        node != nullptr && msg->pSender == node->GetFolderButton()) {
      SetItemExpand(!node->GetFolderButton()->GetCheck(), node);
    }
  }
  return true;
}

bool CTreeViewUI::OnDBClickItem(void* param) {
  auto* msg = static_cast<UiNotification*>(param);
  if (msg->sType != u"itemdbclick") return false;
  CTreeNodeUI* node = AsNode(msg->pSender);
  if (node == nullptr) return false;
  CCheckBoxUI* folder = node->GetFolderButton();
  // The toggle comes first, as the folder's new state decides the expansion: checked means
  // collapsed, hence the negation.
  folder->Selected(!folder->IsSelected());
  SetItemExpand(!folder->GetCheck(), node);
  return true;
}

bool CTreeViewUI::OnCheckBoxChanged(void* param) {
  auto* msg = static_cast<UiNotification*>(param);
  if (msg->sType == u"selectchanged") {
    if (CTreeNodeUI* node = NodeOfRowChild(msg->pSender);
        node != nullptr && msg->pSender == node->GetCheckBox()) {
      SetItemCheckBox(node->GetCheckBox()->GetCheck(), node);
    }
  }
  return true;
}

// Changes row visibility only, leaving the folder boxes as they are. If A holds B (collapsed, with
// child C) and D, expanding A shows B and D but skips C.
bool CTreeViewUI::SetItemExpand(bool expand, CTreeNodeUI* node) {
  if (node == nullptr) {
    ForEachNode([&](CTreeNodeUI* n) { SetItemExpand(expand, n); });
    return true;
  }
  for (int i = 0; i < node->GetCountChild(); ++i) {
    CTreeNodeUI* child = node->GetChildNode(i);
    child->SetVisible(expand);
    // A collapsed child keeps its own children hidden when an ancestor opens.
    if (child->IsHasChild() && !child->GetFolderButton()->IsSelected()) {
      SetItemExpand(expand, child);
    }
  }
  return true;
}

// With a node given, its own box is left alone and every descendant's is set, hidden rows
// included. With null, each node's own box is set as well.
bool CTreeViewUI::SetItemCheckBox(bool checked, CTreeNodeUI* node) {
  if (node == nullptr) {
    ForEachNode([&](CTreeNodeUI* n) {
      n->GetCheckBox()->Selected(checked);
      SetItemCheckBox(checked, n);
    });
    return true;
  }
  for (int i = 0; i < node->GetCountChild(); ++i) {
    CTreeNodeUI* child = node->GetChildNode(i);
    child->GetCheckBox()->Selected(checked);
    SetItemCheckBox(checked, child);
  }
  return true;
}

void CTreeViewUI::SetVisibleFolderBtn(bool visible) {
  folder_visible_ = visible;
  ForEachNode([&](CTreeNodeUI* n) { n->SetVisibleFolderBtn(visible); });
}

void CTreeViewUI::SetVisibleCheckBtn(bool visible) {
  check_visible_ = visible;
  ForEachNode([&](CTreeNodeUI* n) { n->SetVisibleCheckBtn(visible); });
}

void CTreeViewUI::SetItemMinWidth(int width) {
  item_min_width_ = width;
  ForEachNode([&](CTreeNodeUI* n) { n->SetMinWidth(width); });
  Invalidate();
}

// The four colour setters reach the nodes now in the list; the view stores no colour, and Hook
// applies none to later nodes.
void CTreeViewUI::SetItemTextColor(const ThemeColorValue& color) {
  ForEachNode([&](CTreeNodeUI* n) { n->SetItemTextColor(color); });
}

void CTreeViewUI::SetItemHotTextColor(const ThemeColorValue& color) {
  ForEachNode([&](CTreeNodeUI* n) { n->SetItemHotTextColor(color); });
}

void CTreeViewUI::SetSelItemTextColor(const ThemeColorValue& color) {
  ForEachNode([&](CTreeNodeUI* n) { n->SetSelItemTextColor(color); });
}

void CTreeViewUI::SetSelItemHotTextColor(const ThemeColorValue& color) {
  ForEachNode([&](CTreeNodeUI* n) { n->SetSelItemHotTextColor(color); });
}

void CTreeViewUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"visiblefolderbtn")) {
    SetVisibleFolderBtn(IsTrue(value));
  } else if (Is(name, u"visiblecheckbtn")) {
    SetVisibleCheckBtn(IsTrue(value));
  } else if (Is(name, u"itemminwidth")) {
    int width = 0;
    // Reads leading digits and stops at the first other character: "120px" gives 120, while "-5"
    // and an empty value give 0.
    for (const char16_t* p = value; *p >= u'0' && *p <= u'9'; ++p) width = width * 10 + (*p - u'0');
    SetItemMinWidth(width);
  } else if (!tree_detail::SetItemColorAttribute(*this, name, value)) {
    CListUI::SetAttribute(name, value);
  }
}

}  // namespace UiLib
