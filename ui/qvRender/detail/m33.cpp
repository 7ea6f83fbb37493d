/*
 * Builds, combines, inverts and applies 3x3 matrices, three floats to a row, to points taken as
 * columns. Products, inverses and mapped points are worked out in double and narrowed to float at
 * the end, which keeps rounding small. An affine matrix is recognised by a bottom row of exactly
 * 0, 0, 1, so the code keeps that row exact.
 */
#include "ui/qvRender/detail/m33.h"

#include <algorithm>
#include <cmath>

namespace qvr::detail {

namespace {

// Sines and cosines this close to zero are zero, so quarter turns are exact.
float SnapToZero(double v) { return std::fabs(v) <= 1.0 / 65536 ? 0.0f : static_cast<float>(v); }

}  // namespace

M33 M33::Translate(float dx, float dy) {
  M33 r;
  r.m[kTransX] = dx;
  r.m[kTransY] = dy;
  return r;
}

M33 M33::Scale(float sx, float sy, float px, float py) {
  M33 r;
  r.m[kScaleX] = sx;
  r.m[kScaleY] = sy;
  // The translation holds the pivot still: with sx 2 and px 10 it is -10, and 2 * 10 - 10 gives 10
  // again.
  r.m[kTransX] = px - sx * px;
  r.m[kTransY] = py - sy * py;
  return r;
}

M33 M33::Rotate(float degrees, float px, float py) {
  const double rad = degrees * (M_PI / 180.0);
  const float s = SnapToZero(std::sin(rad));
  const float c = SnapToZero(std::cos(rad));
  M33 r;
  r.m[kScaleX] = c;
  r.m[kSkewX] = -s;
  // Rotate(90, 10, 0) has c 0 and s 1, so the translation is (10, -10) and the pivot (10, 0) maps
  // to itself.
  r.m[kTransX] = s * py + (1 - c) * px;
  r.m[kSkewY] = s;
  r.m[kScaleY] = c;
  r.m[kTransY] = -s * px + (1 - c) * py;
  return r;
}

M33 M33::Skew(float kx, float ky, float px, float py) {
  M33 r;
  r.m[kSkewX] = kx;
  r.m[kTransX] = -kx * py;
  r.m[kSkewY] = ky;
  r.m[kTransY] = -ky * px;
  return r;
}

M33 M33::Concat(const M33& a, const M33& b) {
  M33 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += double(a.m[i * 3 + k]) * b.m[k * 3 + j];
      r.m[i * 3 + j] = static_cast<float>(s);
    }
  }
  return r;
}

bool M33::isIdentity() const { return *this == M33(); }

bool M33::rectStaysRect() const {
  if (hasPerspective()) return false;
  const float sx = m[kScaleX], sy = m[kScaleY], kx = m[kSkewX], ky = m[kSkewY];
  if (kx == 0 && ky == 0) return sx != 0 && sy != 0;
  return sx == 0 && sy == 0 && kx != 0 && ky != 0;
}

// Divides the adjugate by the determinant. The result is stored only on success and after the last
// read of m, so out may point to this very matrix.
bool M33::invert(M33* out) const {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7],
               i = m[8];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  // Same tolerance as a determinant of three near-zero scales.
  const double tol = 1.0 / (4096.0 * 4096.0 * 4096.0);
  if (!std::isfinite(det) || std::fabs(det) <= tol) return false;
  const double inv = 1.0 / det;
  double r[9] = {A, -(b * i - c * h), b * f - c * e, B, a * i - c * g, -(a * f - c * d),
                 C, -(a * h - b * g), a * e - b * d};
  M33 res;
  for (int k = 0; k < 9; ++k) {
    res.m[k] = static_cast<float>(r[k] * inv);
    // A finite determinant can still yield an element beyond the range of float.
    if (!std::isfinite(res.m[k])) return false;
  }
  // Rounding must not make an affine inverse look like a perspective one.
  if (!hasPerspective()) {
    res.m[kPersp0] = res.m[kPersp1] = 0;
    res.m[kPersp2] = 1;
  }
  *out = res;
  return true;
}

Point M33::map(float x, float y) const {
  double px = double(m[0]) * x + double(m[1]) * y + m[2];
  double py = double(m[3]) * x + double(m[4]) * y + m[5];
  if (hasPerspective()) {
    double w = double(m[6]) * x + double(m[7]) * y + m[8];
    // With w at 0 the point is left undivided.
    if (w != 0) w = 1 / w;
    px *= w;
    py *= w;
  }
  return {static_cast<float>(px), static_cast<float>(py)};
}

// The bounding box of the four mapped corners; after a rotation it is larger than the shape
// itself.
Rect M33::mapRect(const Rect& r) const {
  const Point p[4] = {map(r.left, r.top), map(r.right, r.top), map(r.right, r.bottom),
                      map(r.left, r.bottom)};
  Rect out{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const Point& q : p) {
    out.left = std::min(out.left, q.x);
    out.top = std::min(out.top, q.y);
    out.right = std::max(out.right, q.x);
    out.bottom = std::max(out.bottom, q.y);
  }
  return out;
}

}  // namespace qvr::detail
