// A column caption of a list header: state images, a text, and a separator thumb at one edge
// that the user drags to change the column's width (never to the minimum width or below).
// "headerclick" reports a press outside the thumb. Paints on the device-context path only.
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/control/control_ui.h"

namespace UiLib {

class CListHeaderItemUI : public CControlUI {
 public:
  // Button state bits.
  enum : uint32_t { kFocused = 1, kHot = 8, kPushed = 0x10, kDragging = 0x40 };

  CListHeaderItemUI();

  const char16_t* GetClass() const override { return u"ListHeaderItemUI"; }
  void* GetInterface(const char16_t* name) override;
  // Set-cursor events while enabled with a separator.
  uint32_t GetControlFlags() const override;
  void SetEnabled(bool enabled) override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // The fixed size with a fixed height; else the fixed width and the default font's height
  // + 14.
  SIZE EstimateSize(SIZE available) override;
  void PaintStatusImageGdi(HDC dc) override;
  void PaintTextGdi(HDC dc) override;

  // The separator thumb: at the right edge for a width >= 0, at the left for a negative one.
  RECT GetThumbRect() const;
  uint32_t GetButtonState() const { return state_; }
  bool IsDragable() const { return dragable_; }
  int GetSepWidth() const { return sep_width_; }

 private:
  // The thumb widened by 4 pixels into the item, for hit tests.
  RECT HitThumbRect() const;

  POINT last_mouse_{0, 0};
  bool dragable_ = true;
  uint32_t state_ = 0;
  int sep_width_ = 4;
  ThemeColorValue text_color_;
  ThemeFontValue font_;
  uint32_t text_style_ = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  bool show_html_ = false;
  RECT text_padding_{2, 0, 2, 0};
  CUiString normal_image_;
  CUiString hot_image_;
  CUiString pushed_image_;
  CUiString focused_image_;
  CUiString sep_image_;
  CUiString sep_dest_;
};

}  // namespace UiLib
