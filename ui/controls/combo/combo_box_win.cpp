/*
 * Reads the strip rectangle out of the arrow image's description, rewrites that description for
 * one state picture and draws the picture at the control's right edge. A status paint parses the
 * description, records the picture width in arrow_width_ and hands the rewritten text to
 * DrawImage. The text paint then keeps that width free, so it relies on a status paint having run
 * before it.
 */
#include "ui/controls/combo/combo_box.h"

#include "ui/UiLib/Core/base/attribute_text_win.h"

namespace UiLib {

namespace {

// One decimal integer (with an optional sign) at `p`; `p` moves past it.
int ReadInt(const char16_t*& p) {
  bool negative = false;
  if (*p == u'-') {
    negative = true;
    ++p;
  }
  int v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) v = v * 10 + (*p - u'0');
  return negative ? -v : v;
}

int FindFrom(const CUiString& text, char16_t unit, int start) {
  for (int i = start; i < text.GetLength(); ++i) {
    if (text.GetData()[i] == unit) return i;
  }
  return -1;
}

}  // namespace

bool ParseArrowSource(const CUiString& image, RECT* source, int* value_begin, int* value_end) {
  const int key = image.Find(u"source");
  if (key < 0) return false;
  // The 7 steps over "source=", so the search starts where the opening quote is expected.
  const int open = FindFrom(image, u'\'', key + 7);
  if (open < 0) return false;
  const int close = FindFrom(image, u'\'', open + 1);
  if (close < 0) return false;
  const CUiString inside = image.Mid(open + 1, close - open - 1);
  const char16_t* p = inside.GetData();
  LONG* out[] = {&source->left, &source->top, &source->right, &source->bottom};
  for (int i = 0; i < 4; ++i) {
    *out[i] = ReadInt(p);
    // Steps over one separator, whatever unit it is. The test for the terminator keeps p inside
    // the text when fewer than four numbers are given; the missing ones then read as 0.
    if (i < 3 && *p != 0) ++p;
  }
  *value_begin = key;
  *value_end = close + 1;
  return true;
}

CUiString ArrowModifier(const CUiString& image, int index, const RECT& dest, int* arrow_width) {
  RECT source{};
  int begin = 0, end = 0;
  if (!ParseArrowSource(image, &source, &begin, &end)) return CUiString();
  // With source='0,0,80,20' and index 2 the width is 16 and the keys name '32,0,48,20'. The
  // division drops a remainder, so an 82 wide strip also gives 16.
  const int width = (source.right - source.left) / 5;
  *arrow_width = width;
  CUiString keys;
  keys.Format(
      u"source='%d,%d,%d,%d' dest='%d,%d,%d,%d'", static_cast<int>(source.left + index * width),
      static_cast<int>(source.top), static_cast<int>(source.left + index * width + width),
      static_cast<int>(source.bottom), static_cast<int>(dest.left), static_cast<int>(dest.top),
      static_cast<int>(dest.right), static_cast<int>(dest.bottom));
  CUiString result = image.Left(begin);
  result += keys;
  result += image.Mid(end);
  return result;
}

CComboBoxUI::CComboBoxUI() = default;
CComboBoxUI::~CComboBoxUI() = default;

void CComboBoxUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name != nullptr && value != nullptr && attribute_text::Is(name, u"arrowimage")) {
    arrow_image_ = value;
    Invalidate();
    return;
  }
  CComboUI::SetAttribute(name, value);
}

int CComboBoxUI::StateIndex() const {
  const int state = GetButtonState();
  if (state & kDisabled) return 4;
  if (state & kPushed) return 2;
  if (state & kHot) return 1;
  if (state & kFocused) return 3;
  return 0;
}

void CComboBoxUI::PaintStatusImageGdi(HDC dc) {
  if (arrow_image_.IsEmpty()) {
    CComboUI::PaintStatusImageGdi(dc);
    return;
  }
  RefreshStateBits();
  RECT source{};
  int begin = 0, end = 0;
  if (!ParseArrowSource(arrow_image_, &source, &begin, &end)) return;
  arrow_width_ = (source.right - source.left) / 5;
  const int border = GetBorderSize();
  RECT dest{border, border, GetWidth() - border, GetHeight() - border};
  dest.left = dest.right - arrow_width_;
  int width = 0;
  const CUiString modifier = ArrowModifier(arrow_image_, StateIndex(), dest, &width);
  // A failed draw empties the description, so later paints take the branch at the top and show the
  // combo's own state images.
  if (!DrawImage(dc, arrow_image_, modifier.GetData())) arrow_image_.Empty();
}

void CComboBoxUI::PaintTextGdi(HDC dc) { PaintSelectedText(dc, arrow_width_); }

}  // namespace UiLib
