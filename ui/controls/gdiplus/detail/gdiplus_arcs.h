// The GDI+ drawing the arc indicators share: anti-aliased arcs on a device context with one
// pen whose colour may change between arcs. The application starts GDI+; without it nothing
// is drawn.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace lumo::detail {

class GdiplusArcs {
 public:
  // High-quality smoothing on the context; round start, end and dash caps when asked.
  GdiplusArcs(HDC dc, float pen_width, bool round_caps);
  ~GdiplusArcs();
  GdiplusArcs(const GdiplusArcs&) = delete;
  GdiplusArcs& operator=(const GdiplusArcs&) = delete;

  // Degrees clockwise from the x axis, in the box (x, y, width, height).
  void Arc(uint32_t argb, float x, float y, float width, float height, float start, float sweep);

 private:
  void* graphics_ = nullptr;
  void* pen_ = nullptr;
};

}  // namespace lumo::detail
