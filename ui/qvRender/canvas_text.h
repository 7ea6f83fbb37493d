// One line of text drawn or measured on a canvas through the paragraph engine.
#pragma once

#include "ui/qvRender/canvas.h"
#include "ui/qvRender/font.h"
#include "ui/qvRender/qvr_types.h"

class CGdiRenderer {
 public:
  enum : int {
    kCenter = 1,
    kRight = 2,
    kVCenter = 4,
    kBottom = 8,
  };

  // One line inside the rectangle, cut with "..." when it does not fit. Flags: 1 centre, 2
  // right (wins over 1), 4 centre vertically, 8 bottom (wins over 4); 0 top-left. A colour
  // below 0x1000000 carries no alpha and is drawn opaque. Nothing for a null canvas or an
  // empty font.
  static void DrawCanvasText(qvr::Canvas* canvas, const RECT& rect, const char16_t* text,
                             uint32_t argb, qvr::Font::Ptr font, int flags);
  // Width and height of the text as one unbounded line, rounded up; 0, 0 for an empty font.
  static SIZE MeasureCanvasText(const char16_t* text, qvr::Font::Ptr font);
};
