// The controls that live in a list or a combo: elements that know their index and owner, draw
// themselves from the owner's ListInfo, select themselves on click and report "itemclick",
// "itemactivate" and "link". The label and text elements paint on the device-context path
// only; the container element on both.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/controls/list/list.h"

namespace UiLib {

// Button state bits of the elements.
enum : uint32_t { kListItemHot = 8, kListItemPressed = 0x10, kListItemCaptured = 0x40 };

// What the element and the container element share over their control base: the index,
// owner, selection and button state, activation, the accessibility view, and the passing on
// of events to the owner.
template <class Base>
class CListItemBaseUI : public Base, public IListItemUI {
 public:
  // Handles Return itself.
  uint32_t GetControlFlags() const override { return 4; }
  // The base activation, then "itemactivate".
  bool Activate() override;
  // A list item, selected while selected.
  void GetAxNodeData(AxNodeData* node) override;
  // The list rather than its body.
  CControlUI* GetAccessibilityParent() const override;
  // Hiding the selected element clears the list's selection.
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  // "selected" selects, whatever the value.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  int GetIndex() const override { return index_; }
  void SetIndex(int index) override { index_ = index; }
  IListOwnerUI* GetOwner() override { return owner_; }
  void SetOwner(CControlUI* owner) override;
  bool IsSelected() const override { return selected_; }
  bool IsExpanded() const override { return false; }
  bool Expand(bool) override { return false; }

  uint32_t GetButtonState() const { return state_; }
  // Only the part inside every scrolling ancestor is repainted.
  void InvalidateInList();

 protected:
  // Mouse events while the mouse is off go to the owner; true when passed on.
  bool PassOnMouseWhileMouseDisabled(UiEvent& event);
  // The event goes to the owner, or to the base without one.
  void PassOn(UiEvent& event);

  int index_ = -1;
  bool selected_ = false;
  uint32_t state_ = 0;
  IListOwnerUI* owner_ = nullptr;
};

extern template class CListItemBaseUI<CControlUI>;
extern template class CListItemBaseUI<CContainerUI>;

class CListElementUI : public CListItemBaseUI<CControlUI> {
 public:
  const char16_t* GetClass() const override { return u"ListElementUI"; }
  // "ListItem" the IListItemUI view, "ListElement" the element.
  void* GetInterface(const char16_t* name) override;
  void DoEvent(UiEvent& event) override;

  virtual void OnDoubleClick() { Activate(); }
  virtual void OnReturn() { OnDoubleClick(); }

  bool Select(bool select) override;

  // Background, state images, own or shared background image and separator line.
  void DrawItemBk(HDC dc, const RECT& item);
};

class CListLabelElementUI : public CListElementUI {
 public:
  const char16_t* GetClass() const override { return u"ListLabelElementUI"; }
  void* GetInterface(const char16_t* name) override;
  void DoEvent(UiEvent& event) override;
  // 0x0 without an owner; else the fixed size, a height of 0 from the item font and padding,
  // a width of 0 from the measured text.
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void DrawItemText(HDC dc, const RECT& rect) override;

 protected:
  // The text colour of the current state.
  uint32_t StateTextColor(const ListInfo& info) const;
};

// Cells from the list's text source, one per column, with up to eight links over all cells.
class CListTextElementUI : public CListLabelElementUI {
 public:
  static constexpr int kMaxLinks = 8;

  const char16_t* GetClass() const override { return u"ListTextElementUI"; }
  void* GetInterface(const char16_t* name) override;
  uint32_t GetControlFlags() const override;
  void DoEvent(UiEvent& event) override;
  // The fixed size; a height of 0 from the item font and padding. The body stretches the
  // width.
  SIZE EstimateSize(SIZE available) override;
  void SetOwner(CControlUI* owner) override;
  void DrawItemText(HDC dc, const RECT& rect) override;

  int GetLinkCount() const { return link_count_; }
  const RECT& GetLinkRect(int i) const { return link_rects_[i]; }
  const CUiString& GetLinkText(int i) const { return link_texts_[i]; }

 private:
  int LinkAt(POINT pt) const;

  int link_count_ = 0;
  RECT link_rects_[kMaxLinks] = {};
  CUiString link_texts_[kMaxLinks];
  int hot_link_ = -1;
  IListUI* list_owner_ = nullptr;
};

class CListContainerElementUI : public CListItemBaseUI<CContainerUI> {
 public:
  const char16_t* GetClass() const override { return u"ListContainerElementUI"; }
  // "ListItem" the IListItemUI view, "ListContainerElement" the element.
  void* GetInterface(const char16_t* name) override;
  void DoEvent(UiEvent& event) override;
  // Its fixed size: the body measures each element alone.
  SIZE EstimateSize(SIZE available) override { return GetFixedSize(); }
  void Draw(const ComptibleRenderContext& context) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  virtual bool OnDoubleClick() { return false; }
  virtual bool OnReturn() { return OnDoubleClick(); }
  virtual void OnItemHook() {}
  virtual void DrawItemBk(qvr::Canvas* canvas);
  virtual void DrawItemFocus(qvr::Canvas* canvas);
  virtual void DrawItemBk(HDC dc);
  virtual void DrawItemFocus(HDC dc);

  bool Select(bool select) override;
  void DrawItemText(HDC, const RECT&) override {}

 protected:
  // The fill of the current state; 0 for none.
  uint32_t StateBkColor(const ListInfo& info) const;
};

}  // namespace UiLib
