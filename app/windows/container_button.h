// A container that acts as one button: it holds any children (icon, labels, a switch) yet
// tracks hover and press itself, paints state images and colours behind them and a cover
// image, sends "click", and can show the tooltip of the child under the mouse. The mouse
// events over its children come to it unless the layout turns "mousechild" on again.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/control/container_ui.h"

namespace UiLib {

class qvContainerButtonUI : public CContainerUI {
 public:
  enum : uint32_t {
    kStateSelected = 0x02,
    kStateHot = 0x08,
    kStatePushed = 0x10,
    kStateCaptured = 0x40,
  };

  qvContainerButtonUI();
  ~qvContainerButtonUI() override;

  const char16_t* GetClass() const override { return u"qvContainerButtonUI"; }
  void* GetInterface(const char16_t* name) override;
  // 1 with the keyboard enabled, plus 2 (set-cursor events) while enabled.
  uint32_t GetControlFlags() const override;
  // Sends "click"; false when hidden or disabled.
  bool Activate() override;
  // One leaf for assistive technology.
  int GetChildCount() const override { return 0; }
  // A push button named by its first shown text; an entry that holds a switch is a check
  // button, checked while its switch is on.
  void GetAxNodeData(AxNodeData* node) override;
  // With child tooltips on, that of the control under the cursor below the last child that
  // has one; else the button's own.
  const CUiString& GetToolTip() const override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  void PaintBkColor(qvr::Canvas* canvas) override;
  // Its fill is the state's colour, which may be none.
  bool PaintsOpaqueOver(const RECT&) const override { return false; }
  void PaintBkImage(qvr::Canvas* canvas) override;
  void PaintForeImage(qvr::Canvas* canvas) override;
  void PaintBkColorGdi(HDC dc) override;
  void PaintBkImageGdi(HDC dc) override;
  void PaintForeImageGdi(HDC dc) override;

  uint32_t GetButtonState() const { return state_; }
  // The background colour for the current state; 0 paints none.
  uint32_t StateBkColor() const;
  uint32_t GetPushedBkColor() const { return pushed_bk_color_; }
  bool IsMainTabItem() const { return main_tab_item_; }
  int GetCursorId() const { return cursor_; }

 private:
  const CUiString& StateImage() const;
  CUiString* StateCover();

  CUiString normal_image_;
  CUiString hot_image_;
  CUiString pushed_image_;
  CUiString selected_image_;
  CUiString normal_cover_;
  CUiString hot_cover_;
  CUiString pushed_cover_;
  uint32_t state_ = 0;
  uint32_t bk_color_argb_ = 0;
  uint32_t hot_bk_color_ = 0;
  uint32_t pushed_bk_color_ = 0;
  bool main_tab_item_ = false;
  bool child_tooltips_ = false;
  int cursor_ = 32649;  // IDC_HAND
};

}  // namespace UiLib
