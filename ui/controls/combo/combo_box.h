// The combo with a drop-down arrow cut from one strip of five equal state pictures (normal,
// hot, pushed, focused, disabled) and drawn at its right edge; the text keeps clear of it.
#pragma once

#include "ui/controls/combo/combo.h"

namespace UiLib {

class CComboBoxUI : public CComboUI {
 public:
  CComboBoxUI();
  ~CComboBoxUI() override;

  const char16_t* GetClass() const override { return u"ComboBoxUI"; }
  // "arrowimage": a description with a source='l,t,r,b' key; the rest goes to the combo.
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  void PaintStatusImageGdi(HDC dc) override;
  void PaintTextGdi(HDC dc) override;

  const CUiString& GetArrowImage() const { return arrow_image_; }
  // From the last status paint.
  int GetArrowWidth() const { return arrow_width_; }
  // The strip picture of the state: 4 disabled, 2 pushed, 1 hot, 3 focused, else 0.
  int StateIndex() const;

 private:
  CUiString arrow_image_;
  int arrow_width_ = 0;
};

// The description's source rectangle: the first quote at least 7 units after "source" and
// the next one, four integers between them. False when a quote is missing.
bool ParseArrowSource(const CUiString& image, RECT* source, int* value_begin, int* value_end);
// The image with its source key replaced by the state's picture and the destination, as
// "source='%d,%d,%d,%d' dest='%d,%d,%d,%d'"; empty when the source cannot be read.
CUiString ArrowModifier(const CUiString& image, int index, const RECT& dest, int* arrow_width);

}  // namespace UiLib
