/*
 * Turns a value between a minimum and a maximum into a filled part of the control, drawn as an
 * image or a plain colour. The setters, which SetAttribute also goes through, store their field
 * and ask for a repaint. PaintStatusImageGdi then corrects the range, works out the filled
 * rectangle and draws it, so between two paints the minimum, maximum and value may be set in any
 * order.
 */
#include "ui/controls/progress.h"

#include <algorithm>
#include <limits>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;
using attribute_text::ParseColor;

using detail::ParseDecimal;

}  // namespace

CUiString DestModifier(RECT part, bool crop) {
  // `part` arrives in device pixels but the modifier is in 96-DPI units: at 150% an edge at 75 is
  // written as 50.
  CDPI::GetInstance()->UnscaleRect(&part);
  CUiString modifier;
  if (crop) {
    modifier.Format(u"dest='%d,%d,%d,%d' source='%d,%d,%d,%d'", part.left, part.top, part.right,
                    part.bottom, part.left, part.top, part.right, part.bottom);
  } else {
    modifier.Format(u"dest='%d,%d,%d,%d'", part.left, part.top, part.right, part.bottom);
  }
  return modifier;
}

CProgressUI::CProgressUI() {
  text_style_ = DT_CENTER | DT_SINGLELINE;
  fixed_height_ = CDPI::GetInstance()->ScaleY(12);
}

CProgressUI::~CProgressUI() = default;

void* CProgressUI::GetInterface(const char16_t* name) {
  return Is(name, u"Progress") ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::SetValue(int value) {
  value_ = value;
  Invalidate();
}

void CProgressUI::SetMinValue(int value) {
  min_ = value;
  Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
  max_ = value;
  Invalidate();
}

void CProgressUI::SetHorizontal(bool horizontal) {
  if (horizontal_ == horizontal) return;
  horizontal_ = horizontal;
  Invalidate();
}

void CProgressUI::SetStretchForeImage(bool stretch) {
  if (stretch_fore_ == stretch) return;
  stretch_fore_ = stretch;
  Invalidate();
}

void CProgressUI::SetForeImage(const char16_t* image) {
  // DrawForeImageOver empties the name of an image that failed, so setting the same name again
  // passes this check and is tried anew.
  if (fore_image_ == image) return;
  fore_image_ = image;
  Invalidate();
}

void CProgressUI::SetForeColor(const ThemeColorValue& color) {
  if (fore_color_ == color) return;
  fore_color_ = color;
  Invalidate();
}

void CProgressUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"foreimage")) {
    SetForeImage(value);
  } else if (Is(name, u"hor")) {
    SetHorizontal(IsTrue(value));
  } else if (Is(name, u"min")) {
    SetMinValue(ParseDecimal(value));
  } else if (Is(name, u"max")) {
    SetMaxValue(ParseDecimal(value));
  } else if (Is(name, u"value")) {
    SetValue(ParseDecimal(value));
  } else if (Is(name, u"isstretchfore")) {
    SetStretchForeImage(IsTrue(value));
  } else if (Is(name, u"forecolor")) {
    SetForeColor(ParseColor(value));
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

int CProgressUI::NormalisedMax() const {
  if (max_ > min_) return max_;
  return min_ < std::numeric_limits<int>::max() ? min_ + 1 : min_;
}

long long CProgressUI::NormalisedRange() const {
  // In 64 bits, since the full int range spans 4294967295; the floor of 1 prevents a division by
  // zero when the minimum is the largest int and NormalisedMax cannot go above it.
  return std::max<long long>(static_cast<long long>(NormalisedMax()) - min_, 1);
}

void CProgressUI::NormaliseRange() {
  // The maximum comes first because the value is clamped against it: min 10, max 5, value 50
  // become max 11, value 11.
  max_ = NormalisedMax();
  if (value_ > max_) value_ = max_;
  if (value_ < min_) value_ = min_;
}

void CProgressUI::DrawForeImageOver(HDC dc, RECT fill) {
  if (!DrawImage(dc, fore_image_, DestModifier(fill, !stretch_fore_).GetData())) {
    fore_image_.Empty();
  }
}

void CProgressUI::PaintStatusImageGdi(HDC dc) {
  NormaliseRange();
  const long long w = GetWidth();
  const long long h = GetHeight();
  const long long range = NormalisedRange();
  RECT fill{0, 0, GetWidth(), GetHeight()};
  if (horizontal_) {
    // With 0..200, value 50 and width 300, the right edge is 50 * 300 / 200 = 75.
    fill.right = static_cast<LONG>((static_cast<long long>(value_) - min_) * w / range);
  } else {
    // Filling from the bottom moves the top edge: with 0..200, value 50 and height 40 it is 40 *
    // 150 / 200 = 30, so the lowest 10 pixels are filled.
    fill.top = static_cast<LONG>(h * (static_cast<long long>(max_) - value_) / range);
  }
  if (fore_image_.IsEmpty()) {
    if (!fore_color_.HasColor()) return;
    if (ControlGdiHelpers* gdi = GetControlGdiHelpers()) {
      // DrawColor gets the rectangle moved to the control's position; the image path below keeps
      // it relative to the control's corner.
      OffsetRect(&fill, item_.left, item_.top);
      gdi->DrawColor(dc, fill, GetAdjustColor(fore_color_.GetColor()));
    }
    return;
  }
  DrawForeImageOver(dc, fill);
}

}  // namespace UiLib
