// The list: a column header over a scrolling body of list elements (list_element.h), one
// current selection and one expanded element, keys and the wheel turned into selection
// changes or scrolling, and the record that tells every element how to draw itself.
// "itemselect" (wParam the new index, lParam the previous one) and "itemremoving" (wParam the
// index, lParam the element, before it goes) report what changes.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"

namespace UiLib {

class CListUI;

constexpr int kListMaxColumns = 32;

// What a list or a combo tells its elements about columns, text and the look of each state.
struct ListInfo {
  int column_count = 0;
  RECT columns[kListMaxColumns] = {};
  ThemeFontValue font;
  uint32_t text_style = DT_VCENTER;
  RECT text_padding{0, 0, 0, 0};
  ThemeColorValue text_color{0xFF000000u};
  ThemeColorValue bk_color;
  CUiString bk_image;
  int alternate_bk = 0;
  uint32_t selected_text_color = 0xFF000000u;
  uint32_t selected_bk_color = 0xFFC1E3FFu;
  CUiString selected_image;
  ThemeColorValue hot_text_color{0xFF000000u};
  ThemeColorValue hot_bk_color{0xFFE9F5FFu};
  ThemeColorValue pressed_bk_color;
  CUiString hot_image;
  ThemeColorValue disabled_text_color{0xFFCCCCCCu};
  ThemeColorValue disabled_bk_color{0xFFFFFFFFu};
  CUiString disabled_image;
  ThemeColorValue line_color;
  int line_height = 0;
  // Kept for owners and derived elements; the list family never reads them.
  int item_height = 0;
  int item_min_height = 0;
  int item_max_height = 0;
  bool show_html = false;
  bool multi_expanding = false;
  bool inset_line = false;
  bool show_keyboard_highlight = false;
  ThemeColorValue keyboard_highlight_color{0xFFE9F5FFu};
};

class IListOwnerUI {
 public:
  virtual ListInfo* GetListInfo() = 0;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int index, bool take_focus) = 0;
  virtual void DoEvent(UiEvent& event) = 0;

 protected:
  ~IListOwnerUI() = default;
};

// The text of a cell; the caller copies it.
class IListTextSourceUI {
 public:
  virtual const char16_t* GetItemText(CControlUI* control, int index, int column) = 0;

 protected:
  ~IListTextSourceUI() = default;
};

class CListBodyUI;
class CListHeaderUI;

class IListUI : public IListOwnerUI {
 public:
  virtual CListHeaderUI* GetHeader() const = 0;
  virtual CListBodyUI* GetList() const = 0;
  virtual IListTextSourceUI* GetTextCallback() const = 0;
  virtual void SetTextCallback(IListTextSourceUI* source) = 0;
  virtual bool ExpandItem(int index, bool expand) = 0;
  virtual int GetExpandedItem() const = 0;

 protected:
  ~IListUI() = default;
};

// What "ListItem" answers on an element.
class IListItemUI {
 public:
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int index) = 0;
  virtual IListOwnerUI* GetOwner() = 0;
  // Stores what the control answers for "IListOwner".
  virtual void SetOwner(CControlUI* owner) = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool select) = 0;
  virtual bool IsExpanded() const = 0;
  virtual bool Expand(bool expand) = 0;
  virtual void DrawItemText(HDC dc, const RECT& rect) = 0;

 protected:
  ~IListItemUI() = default;
};

// The elements' container: every event goes to the owning list, and elements are laid out
// one under the other at the width the header's columns need.
class CListBodyUI : public CVerticalLayoutUI {
 public:
  explicit CListBodyUI(CListUI* owner) : owner_(owner) {}

  void SetPos(RECT rect) override;
  void DoEvent(UiEvent& event) override;
  // Moves the shown elements by the change without laying them out again, and the header
  // columns with a horizontal change; sends no "scroll".
  void SetScrollPos(SIZE pos) override;
  // Elements stand in order from top to bottom, so only those that meet the paint rectangle
  // are visited: a paint costs what is shown, not what is held.
  void DoPaint(HDC dc, const RECT& paint) override;
  void Draw(const ComptibleRenderContext& context) override;
  // Changes of the element list leave the placed elements stale until the next layout.
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;
  bool SetItemIndex(CControlUI* control, int index) override;

  int GetBottomEmptyHeight() const { return bottom_empty_height_; }
  void SetBottomEmptyHeight(int height) { bottom_empty_height_ = height; }

 private:
  // The first placed element whose bottom is below y, by bisection.
  size_t FirstBelow(int y) const;

  CListUI* owner_;
  int bottom_empty_height_ = 0;
  // The shown, non-floating elements of the last layout, top to bottom; valid only while
  // placed_valid_ holds (no element was added, moved or removed since).
  std::vector<CControlUI*> placed_;
  bool placed_valid_ = false;
  bool has_float_ = false;
};

class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  CListHeaderUI();
  const char16_t* GetClass() const override { return u"ListHeaderUI"; }
  void* GetInterface(const char16_t* name) override;
  // The items' widths added up; the fixed height, else the tallest item but at least the
  // default font's height + 6.
  SIZE EstimateSize(SIZE available) override;
};

class CListUI : public CVerticalLayoutUI, public IListUI {
 public:
  CListUI();
  ~CListUI() override;

  const char16_t* GetClass() const override { return u"ListUI"; }
  // "List" the list, "IList" and "IListOwner" its IListUI view, else the layout's answer.
  void* GetInterface(const char16_t* name) override;
  uint32_t GetControlFlags() const override { return 1; }
  void GetAxNodeData(AxNodeData* node) override;
  void SetPos(RECT rect) override;
  void SetFixedWidth(int width) override;
  void SetFixedHeight(int height) override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Scrolls the body so that the element is inside its band; nothing while none is selected.
  void EnsureVisible(int index) override;

  // Called by the body after each scroll-position change.
  virtual void OnBodyScroll(SIZE pos) {}
  // In keyboard-focus mode with the list focused, the selected element takes the focus.
  virtual bool FocusSelectedItem();

  // IListOwnerUI / IListUI.
  ListInfo* GetListInfo() override { return &info_; }
  int GetCurSel() const override { return cur_sel_; }
  bool SelectItem(int index, bool take_focus) override;
  CListHeaderUI* GetHeader() const override { return header_; }
  CListBodyUI* GetList() const override { return body_; }
  IListTextSourceUI* GetTextCallback() const override { return text_source_; }
  void SetTextCallback(IListTextSourceUI* source) override { text_source_ = source; }
  bool ExpandItem(int index, bool expand) override;
  int GetExpandedItem() const override { return expanded_; }

  // IContainerUI over the elements (headers and header items go where they belong).
  CControlUI* GetItemAt(int index) const override;
  int GetItemIndex(CControlUI* control) const override;
  bool SetItemIndex(CControlUI* control, int index) override;
  int GetCount() const override;
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  // Forwarded to the body.
  int GetChildPadding() const override;
  void SetChildPadding(int padding) override;
  SIZE GetScrollPos() const override;
  SIZE GetScrollRange() const override;
  void SetScrollPos(SIZE pos) override;
  void LineUp() override;
  void LineDown() override;
  void PageUp() override;
  void PageDown() override;
  void HomeUp() override;
  void EndDown() override;
  void LineLeft() override;
  void LineRight() override;
  void PageLeft() override;
  void PageRight() override;
  void HomeLeft() override;
  void EndRight() override;
  void EnableScrollBar(bool vertical, bool horizontal) override;
  CScrollBarBase* GetVerticalScrollBar() const override;
  CScrollBarBase* GetHorizontalScrollBar() const override;
  bool HasVerticalScrollBar() const override;
  void ScrollBy(int dx, int dy) override;

  bool IsScrollSelect() const { return scroll_select_; }
  void SetScrollSelect(bool on) { scroll_select_ = on; }
  bool IsIgnoreScrollWheel() const { return ignore_wheel_; }
  // The header columns after a layout, or after a horizontal scroll by dx: each shown header
  // item shifted with the body and its rectangle taken as the column's.
  void LayoutColumns(bool scrolled, int dx);

 private:
  void DoEventBase(UiEvent& event) { CVerticalLayoutUI::DoEvent(event); }
  void CountColumns();
  void SelectForward();
  bool IsHeader(CControlUI* control) const;
  static bool IsHeaderItem(CControlUI* control);
  static IListItemUI* ItemOf(CControlUI* control);
  void Renumber(int from, int to);

  bool scroll_select_ = false;
  int cur_sel_ = -1;
  int expanded_ = -1;
  IListTextSourceUI* text_source_ = nullptr;
  CListBodyUI* body_ = nullptr;
  CListHeaderUI* header_ = nullptr;
  ListInfo info_;
  bool ignore_wheel_ = false;
};

}  // namespace UiLib
