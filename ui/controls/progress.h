// The progress bar: a label that fills a part of itself in proportion to a value between a
// minimum and a maximum, from the left or from the bottom, with a fore image (stretched or
// cropped to the filled part) or a plain fore colour; its text is drawn over the fill. It
// paints its fill on the device-context path only.
#pragma once

#include "ui/controls/label/label.h"

namespace UiLib {

class CProgressUI : public CLabelUI {
 public:
  CProgressUI();
  ~CProgressUI() override;

  const char16_t* GetClass() const override { return u"ProgressUI"; }
  void* GetInterface(const char16_t* name) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Normalises the range and the value, then fills.
  void PaintStatusImageGdi(HDC dc) override;

  // Stored as given (the next paint normalises them) and repainted.
  void SetValue(int value);
  void SetMinValue(int value);
  void SetMaxValue(int value);
  int GetValue() const { return value_; }
  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }
  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal);
  bool IsStretchForeImage() const { return stretch_fore_; }
  void SetStretchForeImage(bool stretch);
  // Repaint only when the value changes.
  void SetForeImage(const char16_t* image);
  const CUiString& GetForeImage() const { return fore_image_; }
  void SetForeColor(const ThemeColorValue& color);
  const ThemeColorValue& GetForeColor() const { return fore_color_; }

 protected:
  // A maximum not above the minimum becomes minimum + 1; the value is clamped into the range.
  void NormaliseRange();
  // Draws the fore image over `fill` (relative to the control's top-left corner, device
  // pixels), stretched or cropped; an image that fails is forgotten.
  void DrawForeImageOver(HDC dc, RECT fill);

  bool horizontal_ = true;
  bool stretch_fore_ = true;
  int max_ = 100;
  int min_ = 0;
  int value_ = 0;
  CUiString fore_image_;
  ThemeColorValue fore_color_;
};

// The "dest='l,t,r,b'" modifier of an image drawn into a part of a control, in 96-DPI units;
// with `crop` the same rectangle as "source" too.
CUiString DestModifier(RECT part, bool crop);

}  // namespace UiLib
