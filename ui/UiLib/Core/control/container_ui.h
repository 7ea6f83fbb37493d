// The control that holds other controls: it owns its children, passes the manager, visibility
// and scale down the tree, stacks its non-float children over its inner area, places float
// children by their fixed and relative positions, searches the tree and paints its children.
#pragma once

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/control/scroll_bar.h"
#include "ui/UiLib/Core/base/ui_ptr_array.h"
#include "ui/UiLib/Core/paint/ui_notify.h"

namespace UiLib {

class IContainerUI {
 public:
  virtual CControlUI* GetItemAt(int index) const = 0;
  virtual int GetItemIndex(CControlUI* control) const = 0;
  virtual bool SetItemIndex(CControlUI* control, int index) = 0;
  virtual int GetCount() const = 0;
  virtual bool Add(CControlUI* control) = 0;
  virtual bool AddAt(CControlUI* control, int index) = 0;
  virtual bool Remove(CControlUI* control) = 0;
  virtual bool RemoveAt(int index) = 0;
  virtual void RemoveAll() = 0;

 protected:
  ~IContainerUI() = default;
};

class CContainerUI : public CControlUI, public IContainerUI, public IMessageFilterUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  bool SupportsCanvasDraw() const override { return true; }
  const char16_t* GetClass() const override { return u"ContainerUI"; }
  // "IContainer" gives the child-list view, "Container" the container.
  void* GetInterface(const char16_t* name) override;
  // A tab stop when tab navigation does not enter the children, or as a focus group.
  uint32_t GetControlFlags() const override;
  // Children first, so they are initialised before their container.
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;
  int GetChildCount() const override { return GetCount(); }
  CControlUI* GetChildAt(int index) const override { return GetItemAt(index); }
  // The base data and the scroll ranges and positions of the shown bars.
  void GetAxNodeData(AxNodeData* node) override;
  // Scrolls to the position a scroll action carries.
  bool PerformAccessibilityAction(const AxActionData& action) override;
  // The children's objects go too.
  void ReleaseAxControl() override;
  void SetPos(RECT rect) override;
  // The largest child (with its padding) in the available size less the inset.
  SIZE EstimateSize(SIZE available) override;
  void Move(int dx, int dy) override;
  void ReapplyStyle() override;
  void SetVisible(bool visible) override;
  void SetInternVisible(bool visible) override;
  void CollectFocusable(CUiPtrArray* list) override;
  CControlUI* FindControl(FindControlProc proc, void* data, uint32_t flags) override;
  // With a scroll bar, the container becomes a message filter of its manager to follow the
  // mouse; uninitialising takes the filter out again.
  void DoInit() override;
  void DoUninit() override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  void Draw(const ComptibleRenderContext& context) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetScale(float scale) override;
  void SetMouseEnabled(bool enabled) override;

  // Mouse moves into and out of the item rectangle set the mouse-inside flag and repaint,
  // so auto-hidden bars show on hover. Never marks a message handled.
  LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // IContainerUI.
  CControlUI* GetItemAt(int index) const override;
  int GetItemIndex(CControlUI* control) const override;
  bool SetItemIndex(CControlUI* control, int index) override;
  int GetCount() const override { return items_.GetSize(); }
  bool Add(CControlUI* control) override;
  // An index outside 0..count is refused before the child is touched.
  bool AddAt(CControlUI* control, int index) override;
  // With auto-destroy the child is deleted: through the manager's delayed clean-up when
  // delayed destroy is on and there is a manager, else at once.
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  virtual RECT GetInset() const { return inset_; }
  virtual void SetInset(RECT inset);
  virtual int GetChildPadding() const { return child_padding_; }
  virtual void SetChildPadding(int padding);
  virtual bool IsAutoDestroy() const { return auto_destroy_; }
  virtual void SetAutoDestroy(bool on) { auto_destroy_ = on; }
  virtual bool IsDelayedDestroy() const { return delayed_destroy_; }
  virtual void SetDelayedDestroy(bool on) { delayed_destroy_ = on; }
  virtual bool IsMouseChildEnabled() const { return mouse_child_; }
  virtual void SetMouseChildEnabled(bool on) { mouse_child_ = on; }
  virtual bool IsFocusGroup() const { return focus_group_; }
  virtual void SetFocusGroup(bool on) { focus_group_ = on; }
  virtual bool IsTabFindChild() const { return tab_find_child_; }
  virtual void SetTabFindChild(bool on) { tab_find_child_ = on; }
  virtual bool IsInvalidateOnFocus() const { return invalidate_on_focus_; }
  virtual void SetInvalidateOnFocus(bool on) { invalidate_on_focus_ = on; }
  bool IsFocusGroupTabStop() const { return focus_group_tab_stop_; }
  // The first focusable child in reading order, or null.
  virtual CControlUI* GetFocusEntry();
  // A focus group that is no tab stop itself hands the focus to its entry.
  void SetFocus() override;
  // Places a float child by its fixed position and size, moved and grown by its relative
  // record as the container's size changes.
  virtual void SetFloatPos(int index);

  // The nearest visible, enabled "ListItem" child from index (clamped) on, forward or
  // backward; backward falls back to the forward search from 0. -1 when none.
  virtual int FindSelectable(int index, bool forward);

  // (horizontal, vertical) of the visible bars; 0 for a hidden or missing one.
  virtual SIZE GetScrollPos() const;
  virtual SIZE GetScrollRange() const;
  // Moves the non-float children by the change, repaints and sends "scroll".
  virtual void SetScrollPos(SIZE pos);
  virtual void LineUp();
  virtual void LineDown();
  virtual void PageUp();
  virtual void PageDown();
  virtual void HomeUp();
  virtual void EndDown();
  virtual void LineLeft();
  virtual void LineRight();
  virtual void PageLeft();
  virtual void PageRight();
  virtual void HomeLeft();
  virtual void EndRight();
  // Creates (with the tag's default attributes) or deletes each bar.
  virtual void EnableScrollBar(bool vertical, bool horizontal);
  virtual void SetScrollAutoHidden(bool hidden) { scroll_auto_hidden_ = hidden; }
  virtual CScrollBarBase* GetVerticalScrollBar() const { return v_bar_; }
  virtual CScrollBarBase* GetHorizontalScrollBar() const { return h_bar_; }
  virtual bool HasVerticalScrollBar() const { return v_bar_ != nullptr; }
  virtual bool HasHorizontalScrollBar() const { return h_bar_ != nullptr; }
  virtual void ScrollBy(int dx, int dy);
  virtual void EnsureVisible(int index);
  virtual void OnScrolled(int dx, int dy) {}
  // Layouts call this from SetPos with the inner rectangle and the content size: bars are
  // shown, hidden, ranged and placed, and the container laid out again when that changed.
  virtual void ProcessScrollBar(RECT rect, int cx_required, int cy_required);

 protected:
  // The item rectangle less the inset.
  RECT InnerRect() const;
  void DeleteChild(CControlUI* child);
  void DrawChild(CControlUI* child, const ComptibleRenderContext& context);
  // The inner rectangle less the room the visible, non-floating bars take.
  RECT ContentRect() const;
  bool ShouldPaintBar(const CScrollBarBase* bar, const RECT& paint) const;
  // Arrows, Home and End (and any other key, as down) move the focus inside a focus group;
  // true when the key was used.
  bool FocusGroupKey(const UiEvent& event);
  // Wheel, keys and touch; true when the event was used.
  bool ScrollEvent(UiEvent& event);
  // Touch drags scroll the container; true when the event was used.
  bool TouchScroll(const UiEvent& event);
  CScrollBarBase* MakeBar(bool horizontal);

  CUiPtrArray items_;
  RECT inset_{0, 0, 0, 0};
  int child_padding_ = 0;
  bool auto_destroy_ = true;
  bool delayed_destroy_ = true;
  bool mouse_child_ = true;
  bool tab_find_child_ = true;
  bool focus_group_ = false;
  bool focus_group_tab_stop_ = false;
  bool invalidate_on_focus_ = false;
  bool scroll_process_busy_ = false;
  bool scroll_auto_hidden_ = true;
  bool mouse_inside_ = false;
  CScrollBarBase* v_bar_ = nullptr;
  CScrollBarBase* h_bar_ = nullptr;
  int line_step_ = 8;
  // The touch being followed; a drag past the threshold cancels the click it started.
  bool touch_tracking_ = false;
  int touch_id_ = -1;
  POINT touch_last_{-1, -1};
  SIZE touch_distance_{0, 0};
  int touch_threshold_ = 0;
};

}  // namespace UiLib
