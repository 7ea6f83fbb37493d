// Style records of the paragraph engine: a run's text style, the paragraph's style and a
// placeholder box. Value types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/qvRender/paint.h"
#include "ui/qvRender/typeface.h"

namespace qvr {

enum TextDecoration : int32_t {
  kNoDecoration = 0,
  kUnderline = 1,
  kOverline = 2,
  kLineThrough = 4,
};
enum class TextDecorationMode : int32_t { kGaps = 0, kThrough = 1 };
enum class TextDecorationStyle : int32_t { kSolid, kDouble, kDotted, kDashed, kWavy };
enum class TextBaseline : int32_t { kAlphabetic = 0, kIdeographic = 1 };
enum class TextAlign : int32_t { kLeft, kRight, kCenter, kJustify, kStart, kEnd };
enum class TextDirection : int32_t { kRtl = 0, kLtr = 1 };
enum TextHeightBehavior : int32_t {
  kAll = 0,
  kDisableFirstAscent = 1,
  kDisableLastDescent = 2,
};
enum class PlaceholderAlignment : int32_t {
  kBaseline,
  kAboveBaseline,
  kBelowBaseline,
  kTop,
  kBottom,
  kMiddle
};

struct TextStyle {
  int32_t decorationType = kNoDecoration;  // bit set of TextDecoration
  TextDecorationMode decorationMode = TextDecorationMode::kThrough;
  uint32_t decorationColor = 0;
  TextDecorationStyle decorationStyle = TextDecorationStyle::kSolid;
  double decorationThicknessMultiplier = 1.0;
  FontStyle fontStyle;
  std::vector<std::string> fontFamilies;
  float fontSize = 14.0f;
  float height = 1.0f;
  bool heightOverride = false;
  float baselineShift = 0;
  bool halfLeading = false;
  std::string locale;
  float letterSpacing = 0;
  float wordSpacing = 0;
  TextBaseline textBaseline = TextBaseline::kAlphabetic;
  uint32_t color = 0xFFFFFFFF;
  bool hasBackground = false;
  Paint background;
  bool hasForeground = false;
  Paint foreground;
  uint32_t furtherColor = 0xFF000000;
};

struct StrutStyle {
  std::vector<std::string> fontFamilies;
  FontStyle fontStyle;
  double fontSize = 14.0;
  double height = 1.0;
  double leading = -1.0;
  bool enabled = false;
  bool forceHeight = false;
  bool heightOverride = false;
};

struct ParagraphStyle {
  StrutStyle strut;
  TextStyle textStyle;
  TextAlign textAlign = TextAlign::kStart;
  TextDirection textDirection = TextDirection::kLtr;
  // The 32-bit all-ones value means unlimited.
  uint64_t maxLines = 4294967295u;
  std::string ellipsis;  // UTF-8; text cut by the line limit ends with it
  float height = 1.0f;
  int32_t textHeightBehavior = kAll;
  bool flag = true;  // kept for callers; the layout does not read it
  // False: a line may also break between any two characters.
  bool wordWrap = true;
};

struct PlaceholderStyle {
  float width = 0;
  float height = 0;
  PlaceholderAlignment alignment = PlaceholderAlignment::kBaseline;
  TextBaseline baseline = TextBaseline::kAlphabetic;
  float baselineOffset = 0;
};

namespace detail {

// What the layout keeps of a text style: locale, letter and word spacing, the text baseline
// and the further colour are dropped; the height counts only with its override.
TextStyle ToLayoutStyle(const TextStyle& style);
// A layout style read back into a default text style (size, families, background, baseline
// shift, colour, decoration, height and its override).
TextStyle FromLayoutStyle(const TextStyle& layout);

// The layout engine's paragraph style.
struct LayoutParagraphStyle {
  std::vector<std::string> strutFamilies;  // strut disabled unless set
  bool strutEnabled = false;
  TextStyle textStyle;
  TextAlign textAlign = TextAlign::kStart;
  TextDirection textDirection = TextDirection::kLtr;
  uint64_t maxLines = 4294967295u;
  std::string ellipsis;
  float height = 1.0f;
  int32_t textHeightBehavior = kAll;
};
LayoutParagraphStyle ToLayoutStyle(const ParagraphStyle& style);

}  // namespace detail

}  // namespace qvr
