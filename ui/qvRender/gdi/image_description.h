// Image descriptions: the strings that say which image to draw and how, such as
// "file='btn.png' source='0,0,20,20' corner='4,4,4,4'". One grammar serves the GDI drawing
// functions and the canvas painting of controls.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

// Left, top, right, bottom, as the platform's RECT lays them out.
struct DescriptionRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Every number of "dest", "source", "corner" and "scalesize" is clamped to this range, so a
// negative or huge value never reaches an allocation or a GDI call.
inline constexpr int32_t kDescriptionMaxValue = 16384;

struct ImageDescription {
  CUiString file;
  CUiString resType;
  DescriptionRect dest;
  DescriptionRect source;  // all zero: the whole image
  DescriptionRect corner;  // nine-grid insets
  uint32_t mask = 0;
  uint32_t maskReplacement = 0;
  uint8_t fade = 255;
  bool hole = false;
  bool xTiled = false;
  bool yTiled = false;
  bool scale = true;
  int32_t scaleWidth = 0;
  int32_t scaleHeight = 0;
};

// Calls `pair` for every key='value' pair with a non-empty value, in order, and stops where
// the text stops following the grammar. Pairs are separated by exactly one space after the
// closing apostrophe; values cannot hold an apostrophe.
void ForEachDescriptionPair(
    const char16_t* text,
    const std::function<void(const CUiString& key, const CUiString& value)>& pair);

// The canvas painting's parser: the caller sets `out` to its defaults, the file becomes the
// whole text, and every key but "maskdest" is applied; "corner" always switches scale off.
// "dest" stays relative to the control.
void ParseImageDescription(const char16_t* text, ImageDescription* out);

// The GDI drawing functions' parser: one description and then its modifier are read into the
// same state. The file is the first description's whole text until a key names one. "dest"
// is placed in `item` (offset by its top-left corner, right and bottom limited to it).
// "corner" switches scale off unless a "scale" pair came earlier in the same string.
// `draw` is called with the state so far when a "file", "res" or "restype" pair follows an
// earlier "file" or "restype" pair of the same string; the caller draws the final state.
class ImageDescriptionReader {
 public:
  ImageDescriptionReader(const DescriptionRect& item, const char16_t* description);

  void Read(const char16_t* text, const std::function<void(const ImageDescription&)>& draw);
  const ImageDescription& State() const { return state_; }

 private:
  DescriptionRect item_;
  ImageDescription state_;
};

}  // namespace UiLib
