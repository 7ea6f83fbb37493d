// The tree view: a list whose elements are tree nodes, every node at every depth one row of
// the list body, parent and child links kept in the nodes. A row is an indentation strip, a
// folder check box (checked: collapsed), an optional check box and the caption. Collapsing
// hides the descendants' rows; checking a box checks the whole subtree below it. A node sends
// "itemdbclick" on a double click, which also toggles its folder.
#pragma once

#include <vector>

#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/controls/check_box.h"
#include "ui/controls/label/label.h"
#include "ui/controls/list/list_element.h"

namespace UiLib {

class CTreeViewUI;

class CTreeNodeUI : public CListContainerElementUI, public ITreeNodeUI {
 public:
  CTreeNodeUI();
  // A node that never joined a view owns its recorded children; in a view the body owns
  // every node.
  ~CTreeNodeUI() override;

  const char16_t* GetClass() const override { return u"TreeNodeUI"; }
  // "TreeNode" the node (as ITreeNodeUI, which the layout builder reads), else the element's.
  void* GetInterface(const char16_t* name) override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // The element's selection, then the caption's colour for the new state.
  bool Select(bool select) override;

  // A tree node becomes a child node; anything else a child of the node's own container.
  bool Add(CControlUI* control) override;
  // A child node at `index` of the children (appended past the end).
  bool AddAt(CControlUI* control, int index) override;
  // Removes a child node with its subtree.
  bool Remove(CControlUI* control) override;

  // ITreeNodeUI: the row takes the node's controls other than tree nodes.
  IContainerUI* GetRowContainer() override { return row_; }

  // False for anything but a tree node, and when the view refuses it: then the child is not
  // recorded. In a view the child's row goes after this node's last descendant.
  bool AddChildNode(CControlUI* control);
  bool RemoveChildNode(CControlUI* control);
  int GetCountChild() const { return static_cast<int>(children_.size()); }
  CTreeNodeUI* GetChildNode(int index) const;
  bool IsHasChild() const { return !children_.empty(); }
  // The node's index among the view's elements; -1 without a view or when not found.
  int GetTreeIndex() const;
  // The deepest last descendant; the node itself without children.
  CTreeNodeUI* GetLastNode();
  void SetParentNode(CTreeNodeUI* parent) { parent_node_ = parent; }
  CTreeNodeUI* GetParentNode() const { return parent_node_; }
  void SetTreeView(CTreeViewUI* view) { tree_view_ = view; }
  CTreeViewUI* GetTreeView() const { return tree_view_; }
  void SetVisibleFolderBtn(bool visible) { folder_->SetVisible(visible); }
  void SetVisibleCheckBtn(bool visible) { check_box_->SetVisible(visible); }
  CUiString GetItemText() const { return item_button_->GetText(); }

  void SetItemTextColor(const ThemeColorValue& color);
  const ThemeColorValue& GetItemTextColor() const { return item_text_color_; }
  void SetItemHotTextColor(const ThemeColorValue& color);
  const ThemeColorValue& GetItemHotTextColor() const { return item_hot_text_color_; }
  void SetSelItemTextColor(const ThemeColorValue& color);
  const ThemeColorValue& GetSelItemTextColor() const { return sel_item_text_color_; }
  void SetSelItemHotTextColor(const ThemeColorValue& color);
  const ThemeColorValue& GetSelItemHotTextColor() const { return sel_item_hot_text_color_; }

  CHorizontalLayoutUI* GetRow() const { return row_; }
  CCheckBoxUI* GetFolderButton() const { return folder_; }
  CLabelUI* GetDottedLine() const { return dot_line_; }
  CCheckBoxUI* GetCheckBox() const { return check_box_; }
  COptionUI* GetItemButton() const { return item_button_; }

 private:
  // Indents the child one level below this node and hands it this node's view and group.
  void PrepareChild(CTreeNodeUI* child);

  ThemeColorValue item_text_color_;
  ThemeColorValue item_hot_text_color_;
  ThemeColorValue sel_item_text_color_;
  ThemeColorValue sel_item_hot_text_color_;
  CTreeViewUI* tree_view_ = nullptr;
  CHorizontalLayoutUI* row_ = nullptr;
  CCheckBoxUI* folder_ = nullptr;
  CLabelUI* dot_line_ = nullptr;
  CCheckBoxUI* check_box_ = nullptr;
  COptionUI* item_button_ = nullptr;
  CTreeNodeUI* parent_node_ = nullptr;
  std::vector<CTreeNodeUI*> children_;
};

class CTreeViewUI : public CListUI, public INotifyUI, public ITreeViewUI {
 public:
  // The header is hidden.
  CTreeViewUI();
  ~CTreeViewUI() override;

  const char16_t* GetClass() const override { return u"TreeViewUI"; }
  // "TreeView" the view (as ITreeViewUI, which the layout builder reads), else the list's.
  void* GetInterface(const char16_t* name) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  void Notify(UiNotification&) override {}
  bool AddNode(CControlUI* node) override;

  using CListUI::Add;
  using CListUI::AddAt;
  using CListUI::Remove;
  // The node and its subtree, depth first, at the end.
  virtual bool Add(CTreeNodeUI* node);
  // Before indexNode's row; false when either is missing.
  virtual bool AddAt(CTreeNodeUI* node, CTreeNodeUI* index_node);
  // The node and its subtree at index (index equal to the count appends); the position after
  // the last row inserted, or -1 when refused.
  virtual int AddAt(CTreeNodeUI* node, int index);
  // The node's descendants, then the node, each with "itemremoving".
  virtual bool Remove(CTreeNodeUI* node);
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  virtual bool OnCheckBoxChanged(void* param);
  virtual bool OnFolderChanged(void* param);
  virtual bool OnDBClickItem(void* param);
  // Null: every element.
  virtual bool SetItemCheckBox(bool checked, CTreeNodeUI* node);
  virtual bool SetItemExpand(bool expand, CTreeNodeUI* node);
  virtual void SetVisibleFolderBtn(bool visible);
  virtual bool GetVisibleFolderBtn() const { return folder_visible_; }
  virtual void SetVisibleCheckBtn(bool visible);
  virtual bool GetVisibleCheckBtn() const { return check_visible_; }
  virtual void SetItemMinWidth(int width);
  virtual int GetItemMinWidth() const { return item_min_width_; }
  virtual void SetItemTextColor(const ThemeColorValue& color);
  virtual void SetItemHotTextColor(const ThemeColorValue& color);
  virtual void SetSelItemTextColor(const ThemeColorValue& color);
  virtual void SetSelItemHotTextColor(const ThemeColorValue& color);

  // The tree node a control is, or null.
  static CTreeNodeUI* AsNode(CControlUI* control);

 private:
  // Delegates and the view's settings, before the node joins the list.
  void Hook(CTreeNodeUI* node);
  template <typename Fn>
  void ForEachNode(Fn fn);

  int item_min_width_ = 0;
  bool folder_visible_ = true;
  bool check_visible_ = false;
};

}  // namespace UiLib
