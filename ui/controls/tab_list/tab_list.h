// The tab list: a container that lays its items out in one row (or one column) and keeps one
// of them selected. A sibling of the list family with its own owner and item interfaces and
// its own item styles; the items draw themselves in the styles the list holds. The list sends
// "itemselect" (new index, previous index); items send "itemclick" and "itemactivate".
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/qvRender/canvas.h"

namespace UiLib {

// The item styles the tab list holds for its items.
struct TabListInfo {
  ThemeFontValue font;  // index -1: the window's default font
  uint32_t text_style = DT_VCENTER;
  RECT text_padding{0, 0, 0, 0};
  ThemeColorValue text_color{0xFF000000u};
  ThemeColorValue bk_color;
  CUiString bk_image;
  ThemeColorValue selected_text_color{0xFF000000u};
  ThemeColorValue selected_bk_color{0xFFC1E3FFu};
  CUiString selected_image;
  ThemeColorValue hot_text_color{0xFF000000u};
  ThemeColorValue hot_bk_color{0xFFE9F5FFu};
  ThemeColorValue pushed_bk_color;
  CUiString hot_image;
  // Resolved to ARGB when the attribute is applied, unlike the theme colours above.
  uint32_t line_color = 0;
  // No attribute sets it: 0 draws no line.
  int line_width = 0;
};

class ITabListOwnerUI {
 public:
  virtual TabListInfo* GetListInfo() = 0;
  // -1 for none.
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int index, bool take_focus) = 0;
  // The list's own event handling; items forward mouse events here.
  virtual void DoEvent(UiEvent& event) = 0;

 protected:
  ~ITabListOwnerUI() = default;
};

class ITabListItemUI {
 public:
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int index) = 0;
  virtual ITabListOwnerUI* GetOwner() = 0;
  // Keeps the owner control's "IListOwner" interface, null when it has none.
  virtual void SetOwner(CControlUI* owner) = 0;
  virtual bool IsSelected() const = 0;
  // False while the item is disabled.
  virtual bool Select(bool select) = 0;
  virtual void DrawItemText(HDC dc, const RECT& item) = 0;

 protected:
  ~ITabListItemUI() = default;
};

class CTabListUI : public CContainerUI, public ITabListOwnerUI {
 public:
  CTabListUI() = default;
  ~CTabListUI() override = default;

  const char16_t* GetClass() const override { return u"TabUI"; }
  void* GetInterface(const char16_t* name) override;
  // A tab stop of its own only while no item is selected.
  uint32_t GetControlFlags() const override;
  void GetAxNodeData(AxNodeData* node) override;
  void SetPos(RECT rect) override;
  void DoInit() override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  SIZE EstimateSize(SIZE available) override;

  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool SetItemIndex(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  TabListInfo* GetListInfo() override { return &info_; }
  int GetCurSel() const override { return cur_sel_; }
  // An index past the end selects the last item; a hidden, disabled or missing item leaves
  // nothing selected (the old item is deselected first).
  bool SelectItem(int index, bool take_focus) override;

  bool IsVertical() const { return vertical_; }

 private:
  void LayoutHorizontal(RECT rect);
  void LayoutVertical(RECT rect);
  // Lays the items out along the row from `main_start`, across it from `cross_start`, in
  // `available`; returns the length they need along the row.
  int PlaceItems(SIZE available, int main_start, int cross_start);
  // Gives the items from `from` on their positions as indices.
  void Renumber(int from, int to);

  int cur_sel_ = -1;
  bool vertical_ = false;
  TabListInfo info_;
};

// What both item kinds share over their control base (a plain control or a container): the
// selection, the owner, the state bits, and the keys and attributes that select.
template <class Base>
class CTabListItemBase : public Base, public ITabListItemUI {
 public:
  // 6, and the tab-stop bit only on the selected item.
  uint32_t GetControlFlags() const override;
  // Selects and sends "itemactivate".
  bool Activate() override;
  void GetAxNodeData(AxNodeData* node) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  virtual bool OnDoubleClick() = 0;
  virtual bool OnReturnKey() { return OnDoubleClick(); }

  int GetIndex() const override { return index_; }
  void SetIndex(int index) override { index_ = index; }
  ITabListOwnerUI* GetOwner() override { return owner_; }
  void SetOwner(CControlUI* owner) override;
  bool IsSelected() const override { return selected_; }
  bool Select(bool select) override;
  void DrawItemText(HDC dc, const RECT& item) override {}

  // Hot 0x08, pushed 0x10, button held 0x40.
  uint32_t GetItemState() const { return state_; }

 protected:
  // A mouse event while the item takes no mouse goes to the owner (or the base without one);
  // true when it was handled so.
  bool ForwardMouseEvent(UiEvent& event);
  // Return and space on an enabled item, and the hand cursor; true when handled.
  bool DoItemKeyOrCursor(const UiEvent& event);

  int index_ = -1;
  bool selected_ = false;
  uint32_t state_ = 0;
  ITabListOwnerUI* owner_ = nullptr;
};

extern template class CTabListItemBase<CControlUI>;
extern template class CTabListItemBase<CContainerUI>;

// The plain item: selected by keys, double click, the owner or "selected"; it draws nothing.
class CTabListElementUI : public CTabListItemBase<CControlUI> {
 public:
  CTabListElementUI() = default;
  ~CTabListElementUI() override = default;

  const char16_t* GetClass() const override { return u"ListElementUI"; }
  void* GetInterface(const char16_t* name) override;
  void DoEvent(UiEvent& event) override;
  bool OnDoubleClick() override;

 protected:
  // The item's background layers on a device context.
  void DrawItemBk(HDC dc, const RECT& item);
};

// The item with a text in the list's font and colours; a button press selects it.
class CTabListLabelElementUI : public CTabListElementUI {
 public:
  const char16_t* GetClass() const override { return u"TabListLabelElementUI"; }
  void* GetInterface(const char16_t* name) override;
  void DoEvent(UiEvent& event) override;
  // (0, 0) without an owner; else the text in the list's font, padded, where no fixed size.
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void DrawItemText(HDC dc, const RECT& item) override;
};

// An item holding other controls; a click (press and release over it) selects it, and its
// labels take the item's text colour.
class CTabListContainerElementUI : public CTabListItemBase<CContainerUI> {
 public:
  CTabListContainerElementUI() = default;
  ~CTabListContainerElementUI() override = default;

  const char16_t* GetClass() const override { return u"ListContainerElementUI"; }
  void* GetInterface(const char16_t* name) override;
  void DoEvent(UiEvent& event) override;
  void Draw(const ComptibleRenderContext& context) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool OnDoubleClick() override { return false; }
  void DrawItemBk(HDC dc, const RECT& item);
  void DrawItemBk(qvr::Canvas* canvas, const RECT& item);

 private:
  void UpdateLabelColors();
};

}  // namespace UiLib
