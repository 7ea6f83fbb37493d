// 3x3 matrix maths of the drawing layer: nine floats in the order scale-x, skew-x,
// translate-x, skew-y, scale-y, translate-y, persp-0, persp-1, persp-2.
#pragma once

#include "ui/qvRender/qvr_types.h"

namespace qvr::detail {

struct M33 {
  enum { kScaleX, kSkewX, kTransX, kSkewY, kScaleY, kTransY, kPersp0, kPersp1, kPersp2 };
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  static M33 Translate(float dx, float dy);
  static M33 Scale(float sx, float sy, float px = 0, float py = 0);
  static M33 Rotate(float degrees, float px = 0, float py = 0);
  static M33 Skew(float kx, float ky, float px = 0, float py = 0);
  // a * b: b applies to points first.
  static M33 Concat(const M33& a, const M33& b);

  bool isIdentity() const;
  bool hasPerspective() const { return m[kPersp0] != 0 || m[kPersp1] != 0 || m[kPersp2] != 1; }
  bool isScaleTranslate() const { return !hasPerspective() && m[kSkewX] == 0 && m[kSkewY] == 0; }
  // Rectangles stay axis-aligned rectangles (scale, translate, quarter turns).
  bool rectStaysRect() const;
  bool invert(M33* out) const;
  Point map(float x, float y) const;
  Rect mapRect(const Rect& r) const;
  bool operator==(const M33&) const = default;
};

}  // namespace qvr::detail
