/*
 * Implements a tree node as one row of a flat list. The row holds an indentation strip, a folder
 * box, a check box and a caption, while the hierarchy lives only in children_ and parent_node_.
 * Adding a child links it to its parent and, if the parent is already in a view, also inserts it
 * as a row after the right descendant. Both structures must stay in step, and ownership depends on
 * the view: inside one, the view disposes of the nodes; outside, a parent deletes its children.
 */
#include <algorithm>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/tree_view/detail/tree_item_colors_p.h"
#include "ui/controls/tree_view/tree_view.h"

namespace UiLib {

namespace {

using attribute_text::Is;

constexpr int kNodeHeight = 18;
constexpr int kNodeWidth = 250;
// Each level's indentation strip is this much wider than its parent's.
constexpr int kIndent = 16;

// Compares the class name in lower case, so a control whose GetClass gives another name is not
// treated as a node, and null is refused.
bool IsTreeNodeClass(CControlUI* control) {
  if (control == nullptr) return false;
  CUiString name(control->GetClass());
  name.MakeLower();
  return name == u"treenodeui";
}

}  // namespace

CTreeNodeUI::CTreeNodeUI() {
  // Set before the parts are sized, because the folder and the check box take their width from
  // this height.
  SetFixedHeight(kNodeHeight);
  SetFixedWidth(kNodeWidth);
  row_ = new CHorizontalLayoutUI;
  folder_ = new CCheckBoxUI;
  dot_line_ = new CLabelUI;
  check_box_ = new CCheckBoxUI;
  item_button_ = new COptionUI;
  folder_->SetFixedWidth(GetFixedHeight());
  check_box_->SetFixedWidth(GetFixedHeight());
  // The strip of a top node, hidden below. PrepareChild builds on this width: 2, then 18, then 34.
  dot_line_->SetFixedWidth(2);
  item_button_->SetAttribute(u"align", u"left");
  // Clicks on the caption reach the node.
  item_button_->SetMouseEnabled(false);
  dot_line_->SetVisible(false);
  check_box_->SetVisible(false);
  // The order of these calls is the order of the parts from left to right.
  row_->Add(dot_line_);
  row_->Add(folder_);
  row_->Add(check_box_);
  row_->Add(item_button_);
  // Qualified: the node's own AddAt takes only tree nodes.
  CContainerUI::AddAt(row_, 0);
}

CTreeNodeUI::~CTreeNodeUI() {
  // In a view the children are rows of their own that the view disposes of, so deleting them here
  // would free them twice.
  if (tree_view_ != nullptr) return;
  for (CTreeNodeUI* child : children_) delete child;
}

void* CTreeNodeUI::GetInterface(const char16_t* name) {
  if (Is(name, u"TreeNode")) return static_cast<ITreeNodeUI*>(this);
  return CListContainerElementUI::GetInterface(name);
}

void CTreeNodeUI::DoEvent(UiEvent& event) {
  if (event.Type == kEventMouseEnter || event.Type == kEventMouseLeave) {
    // The caption takes no mouse input itself, so its hover colours are set from the node's
    // events.
    if (!IsEnabled()) {
      item_button_->SetTextColor(item_button_->GetDisabledTextColor());
    } else if (event.Type == kEventMouseEnter) {
      // A selected node without a hot colour of its own uses the ordinary hot colour.
      item_button_->SetTextColor(IsSelected() && sel_item_hot_text_color_.IsSet()
                                     ? sel_item_hot_text_color_
                                     : item_hot_text_color_);
    } else if (IsSelected() && sel_item_text_color_.IsSet()) {
      item_button_->SetTextColor(sel_item_text_color_);
    } else if (!IsSelected()) {
      // A selected node with no selected text colour keeps the colour it has when the pointer
      // leaves.
      item_button_->SetTextColor(item_text_color_);
    }
  }
  CListContainerElementUI::DoEvent(event);
  // Reported after the base class has handled the event, so a listener sees the node in its new
  // state.
  if (event.Type == kEventDblClick && IsEnabled()) {
    if (manager_ != nullptr) manager_->SendNotify(this, u"itemdbclick");
    InvalidateInList();
  }
}

bool CTreeNodeUI::Select(bool select) {
  const bool result = CListContainerElementUI::Select(select);
  // Reads the state back instead of trusting the argument, so the colour stays right if the base
  // class does not change the selection.
  item_button_->SetTextColor(IsSelected() ? sel_item_text_color_ : item_text_color_);
  return result;
}

void CTreeNodeUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"text")) {
    // The text belongs to the caption button. The names ending in "attr" pass a whole attribute
    // list to one part of the row.
    item_button_->SetText(value);
  } else if (Is(name, u"horizattr")) {
    row_->ApplyAttributeList(value);
  } else if (Is(name, u"dotlineattr")) {
    dot_line_->ApplyAttributeList(value);
  } else if (Is(name, u"folderattr")) {
    folder_->ApplyAttributeList(value);
  } else if (Is(name, u"checkboxattr")) {
    check_box_->ApplyAttributeList(value);
  } else if (Is(name, u"itemattr")) {
    item_button_->ApplyAttributeList(value);
  } else if (!tree_detail::SetItemColorAttribute(*this, name, value)) {
    CListContainerElementUI::SetAttribute(name, value);
  }
}

void CTreeNodeUI::SetItemTextColor(const ThemeColorValue& color) {
  item_text_color_ = color;
  // The normal colour shows at once; the other three are only stored and reach the caption on the
  // next hover or selection change.
  item_button_->SetTextColor(color);
}

void CTreeNodeUI::SetItemHotTextColor(const ThemeColorValue& color) {
  item_hot_text_color_ = color;
  InvalidateInList();
}

void CTreeNodeUI::SetSelItemTextColor(const ThemeColorValue& color) {
  sel_item_text_color_ = color;
  InvalidateInList();
}

void CTreeNodeUI::SetSelItemHotTextColor(const ThemeColorValue& color) {
  sel_item_hot_text_color_ = color;
  InvalidateInList();
}

bool CTreeNodeUI::Add(CControlUI* control) {
  // Nodes join the hierarchy; any other control is placed inside this row, after its existing
  // content.
  if (IsTreeNodeClass(control)) return AddChildNode(control);
  return CContainerUI::AddAt(control, CContainerUI::GetCount());
}

void CTreeNodeUI::PrepareChild(CTreeNodeUI* child) {
  child->dot_line_->SetVisible(true);
  // Taken from the parent's present width, so the parent has to be indented first. The child also
  // gets the parent's view, which is null while a tree is built apart.
  child->dot_line_->SetFixedWidth(dot_line_->GetFixedWidth() + kIndent);
  child->parent_node_ = this;
  child->item_button_->SetGroup(item_button_->GetGroup().GetData());
  child->tree_view_ = tree_view_;
}

CTreeNodeUI* CTreeNodeUI::GetChildNode(int index) const {
  return index >= 0 && index < GetCountChild() ? children_[index] : nullptr;
}

int CTreeNodeUI::GetTreeIndex() const {
  // The index counts rows of the whole view, not siblings; -1 means the node is in no view.
  return tree_view_ != nullptr ? tree_view_->GetItemIndex(const_cast<CTreeNodeUI*>(this)) : -1;
}

CTreeNodeUI* CTreeNodeUI::GetLastNode() {
  // Follows the last child at each level. A leaf returns itself, so the result is always the last
  // row of this subtree.
  CTreeNodeUI* node = this;
  while (node->IsHasChild()) node = node->children_.back();
  return node;
}

bool CTreeNodeUI::AddChildNode(CControlUI* control) {
  if (!IsTreeNodeClass(control)) return false;
  CTreeNodeUI* child = CTreeViewUI::AsNode(control);
  if (child == nullptr) return false;
  PrepareChild(child);
  if (tree_view_ != nullptr) {
    // For rows a a1 a1x a1y a2 b, a new child of a goes after a2 at index 4 and becomes row 5,
    // ahead of b.
    const int after = GetLastNode()->GetTreeIndex();
    // Recorded only once the view has the row, so the children never name a node that the
    // body does not own.
    if (after < 0 || tree_view_->AddAt(child, after + 1) < 0) {
      // The links are undone on failure, and the child is not deleted here, so it remains the
      // caller's.
      child->parent_node_ = nullptr;
      child->tree_view_ = nullptr;
      return false;
    }
  }
  children_.push_back(child);
  return true;
}

bool CTreeNodeUI::AddAt(CControlUI* control, int index) {
  CTreeNodeUI* child = CTreeViewUI::AsNode(control);
  if (child == nullptr) return false;
  CTreeNodeUI* anchor = nullptr;
  if (index >= 0 && index < GetCountChild()) {
    // Fetched before the insertion, which moves this child one place up. An index out of range
    // appends instead.
    anchor = children_[index];
    children_.insert(children_.begin() + index, child);
  } else {
    // Appended after the last descendant, as AddChildNode places it.
    if (tree_view_ != nullptr) {
      // Must be worked out before the child is recorded, since GetLastNode would otherwise arrive
      // at the new child, which has no row yet.
      const int after = GetLastNode()->GetTreeIndex();
      if (after >= 0) anchor = CTreeViewUI::AsNode(tree_view_->GetItemAt(after + 1));
    }
    children_.push_back(child);
  }
  PrepareChild(child);
  if (tree_view_ == nullptr) return true;
  // The anchor is the row that the new one goes in front of. Without one, the subtree is the last
  // in the view and the child goes at the end.
  if (anchor != nullptr) return tree_view_->AddAt(child, anchor);
  return tree_view_->AddAt(child, tree_view_->GetCount()) >= 0;
}

bool CTreeNodeUI::Remove(CControlUI* control) { return RemoveChildNode(control); }

bool CTreeNodeUI::RemoveChildNode(CControlUI* control) {
  CTreeNodeUI* child = CTreeViewUI::AsNode(control);
  auto it = std::find(children_.begin(), children_.end(), child);
  // Only direct children are accepted; a deeper descendant is refused. By now the loop that
  // follows can empty the child from the front, so rows leave descendants first: a1x, a1y, then
  // a1.
  if (child == nullptr || it == children_.end()) return false;
  while (child->IsHasChild()) child->RemoveChildNode(child->children_.front());
  // Searched again because removing the descendants goes through the view, and the earlier
  // iterator is not relied on after that.
  children_.erase(std::find(children_.begin(), children_.end(), child));
  // Both links are cut before the view is called, so code running during the removal no longer
  // finds the child under this node.
  child->parent_node_ = nullptr;
  if (CTreeViewUI* view = child->GetTreeView()) {
    view->Remove(child);
  } else {
    // Outside a view nothing else owns it.
    delete child;
  }
  return true;
}

}  // namespace UiLib
