// The combo: a control showing the selected element's text over state images that, when
// activated, opens a popup window (combo_wnd.h) listing its elements in a scrolling column.
// The elements are list elements (list_element.h) drawn from the combo's own ListInfo; they
// stay the combo's children and only visit the popup while it is open. "dropdown" tells that
// the popup is shown, "itemselect" (wParam the new index, lParam the previous one) a change.
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/controls/list/list.h"

namespace UiLib {

class CComboWnd;

class CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  // Button state bits.
  enum : int { kFocused = 0x01, kDisabled = 0x04, kHot = 0x08, kPushed = 0x10, kCaptured = 0x40 };

  CComboUI();
  // An open popup is closed at once: its window would otherwise reach a freed combo.
  ~CComboUI() override;

  // Its state images and text are device-context steps: the window paints it through GDI.
  bool SupportsCanvasDraw() const override { return false; }
  const char16_t* GetClass() const override { return u"ComboUI"; }
  // "Combo" the combo, "IListOwner" its IListOwnerUI view, else the container's answer.
  void* GetInterface(const char16_t* name) override;
  uint32_t GetControlFlags() const override { return 1; }
  // Opens the popup; true at once while it is open.
  bool Activate() override;
  // The selected element's text, empty without a selection.
  const CUiString& GetText() const override;
  // The elements get no area while the popup is closed.
  void SetPos(RECT rect) override;
  void SetEnabled(bool enabled) override;
  // No scroll-bar filter: the combo never scrolls itself.
  void DoInit() override {}
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // The fixed size; without a fixed height the default font's height + 12.
  virtual SIZE EstimateItemSize(SIZE available);
  // The plain control's painting: the elements are drawn only in the popup.
  void DoPaint(HDC dc, const RECT& paint) override;
  void PaintStatusImageGdi(HDC dc) override;
  void PaintTextGdi(HDC dc) override;

  // IListOwnerUI.
  ListInfo* GetListInfo() override { return &info_; }
  int GetCurSel() const override { return cur_sel_; }
  bool SelectItem(int index, bool take_focus) override;

  // The elements, numbered and owned by the combo.
  bool SetItemIndex(CControlUI* control, int index) override;
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  CComboWnd* GetDropWindow() const { return window_; }
  const CUiString& GetDropBoxAttributeList() const { return drop_box_attributes_; }
  SIZE GetDropBoxSize() const { return drop_box_size_; }
  void SetDropBoxSize(SIZE size) { drop_box_size_ = size; }
  RECT GetTextPadding() const { return text_padding_; }
  int GetButtonState() const { return button_state_; }

 protected:
  // The focused bit follows the focus and the disabled bit the enabled state.
  void RefreshStateBits();
  // The text rectangle: the combo's less the text padding and `right_reserve` on the right.
  void PaintSelectedText(HDC dc, int right_reserve);

 private:
  friend class CComboWnd;
  void Renumber(int from, int to);
  // Draws an image description into the control; a failed draw empties it.
  bool DrawStateImage(HDC dc, CUiString& image);

  CComboWnd* window_ = nullptr;
  int cur_sel_ = -1;
  RECT text_padding_{0, 0, 0, 0};
  CUiString drop_box_attributes_;
  SIZE drop_box_size_{0, 150};
  int button_state_ = 0;
  CUiString normal_image_;
  CUiString hot_image_;
  CUiString pushed_image_;
  CUiString focused_image_;
  CUiString disabled_image_;
  ListInfo info_;
};

}  // namespace UiLib
