// Canvas paints and rectangles the arc indicators share.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/win32.h"
#include "ui/qvRender/paint.h"
#include "ui/qvRender/qvr_types.h"

namespace lumo::detail {

// An anti-aliased paint: filled, or stroked with butt or round caps.
inline qvr::Paint ArcPaint(uint32_t argb, float stroke_width, bool round_caps) {
  qvr::Paint paint(argb);
  paint.setAntiAlias(true);
  if (stroke_width > 0) {
    paint.setStyle(1);
    paint.strokeWidth = stroke_width;
    paint.setCap(round_caps ? 1 : 0);
  }
  return paint;
}

// True when the rectangles share at least one pixel in both directions.
inline bool Overlaps(const RECT& a, const RECT& b) {
  return std::min(a.right, b.right) - std::max(a.left, b.left) >= 1 &&
         std::min(a.bottom, b.bottom) - std::max(a.top, b.top) >= 1;
}

inline qvr::Rect Inset(const qvr::Rect& r, float by) {
  return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

inline qvr::Rect ToRect(const RECT& r) {
  return {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}

}  // namespace lumo::detail
