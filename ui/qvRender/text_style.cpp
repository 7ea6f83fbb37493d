/*
 * Converts style records between the form callers fill in and the form the layout engine keeps. A
 * paragraph style sends its text style through the same conversion as a single run, so both follow
 * one set of rules. Fields that are not copied keep the defaults of a freshly built record.
 */
#include "ui/qvRender/text_style.h"

namespace qvr::detail {

TextStyle ToLayoutStyle(const TextStyle& s) {
  TextStyle l;
  l.decorationType = s.decorationType;
  l.decorationMode = s.decorationMode;
  l.decorationColor = s.decorationColor;
  l.decorationStyle = s.decorationStyle;
  // The layout keeps the multiplier as a float.
  l.decorationThicknessMultiplier = double(float(s.decorationThicknessMultiplier));
  l.fontStyle = s.fontStyle;
  l.fontFamilies = s.fontFamilies;
  l.fontSize = s.fontSize;
  l.color = s.color;
  l.baselineShift = s.baselineShift;
  l.halfLeading = s.halfLeading;
  l.heightOverride = s.heightOverride;
  // Without the override the height becomes 0, not the record's default of 1: a height of 1.5 with
  // the flag off arrives as 0.
  l.height = s.heightOverride ? s.height : 0;
  l.hasBackground = s.hasBackground;
  // A paint left in the source without its flag is dropped here.
  if (s.hasBackground) l.background = s.background;
  l.hasForeground = s.hasForeground;
  if (s.hasForeground) l.foreground = s.foreground;
  return l;
}

TextStyle FromLayoutStyle(const TextStyle& l) {
  TextStyle s;
  s.fontSize = l.fontSize;
  s.fontFamilies = l.fontFamilies;
  s.background = l.hasBackground ? l.background : Paint();
  s.baselineShift = l.baselineShift;
  s.color = l.color;
  s.decorationType = l.decorationType;
  s.decorationMode = l.decorationMode;
  s.decorationColor = l.decorationColor;
  s.decorationStyle = l.decorationStyle;
  s.decorationThicknessMultiplier = l.decorationThicknessMultiplier;
  s.heightOverride = l.heightOverride;
  s.height = l.heightOverride ? l.height : 0;
  return s;
}

// wordWrap has no field in the layout record, so it is lost in this conversion.
LayoutParagraphStyle ToLayoutStyle(const ParagraphStyle& p) {
  LayoutParagraphStyle l;
  // Only the family list of the strut reaches the layout, and only as the engine's UI font.
  if (!p.strut.fontFamilies.empty()) l.strutFamilies = {"Microsoft YaHei UI"};
  l.textStyle = ToLayoutStyle(p.textStyle);
  l.textAlign = p.textAlign;
  l.textDirection = p.textDirection;
  l.maxLines = p.maxLines;
  l.ellipsis = p.ellipsis;
  l.height = p.height;
  l.textHeightBehavior = p.textHeightBehavior;
  return l;
}

}  // namespace qvr::detail
