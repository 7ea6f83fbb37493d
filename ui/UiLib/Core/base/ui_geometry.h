// The engine's point, size and rectangle records. They are the platform's POINT, SIZE and
// RECT with operations, so the platform's functions take them directly.
#pragma once

#include "platform/win32.h"

namespace UiLib {

static_assert(sizeof(LONG) == 4, "the records are 32-bit on every platform");

class CUiPoint : public POINT {
 public:
  CUiPoint() : POINT{0, 0} {}
  CUiPoint(int px, int py) : POINT{px, py} {}
  CUiPoint(const POINT& p) : POINT(p) {}
};

class CUiSize : public SIZE {
 public:
  CUiSize() : SIZE{0, 0} {}
  CUiSize(int w, int h) : SIZE{w, h} {}
  CUiSize(const SIZE& s) : SIZE(s) {}
};

class CUiRect : public RECT {
 public:
  CUiRect() : RECT{0, 0, 0, 0} {}
  CUiRect(const RECT& rc) : RECT(rc) {}
  CUiRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}

  int GetWidth() const { return right - left; }
  int GetHeight() const { return bottom - top; }
  void SetWidth(int w) { right = left + w; }
  void SetHeight(int h) { bottom = top + h; }
  bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool IsEqual(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  // No special case for empty rectangles.
  void Join(const RECT& o) {
    if (o.left < left) left = o.left;
    if (o.top < top) top = o.top;
    if (o.right > right) right = o.right;
    if (o.bottom > bottom) bottom = o.bottom;
  }
  void ResetOffset() { Offset(-left, -top); }
  void Offset(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void MoveToXY(int x, int y) { Offset(x - left, y - top); }
  void Deflate(int dx, int dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
  }
  // All zeros when there is no intersection.
  void Intersect(const RECT& o) { IntersectRect(this, this, &o); }
};

}  // namespace UiLib
