/*
 * Keeps a rounded rectangle as sorted edges, four corner radii and a type that sums them up. The
 * setters first normalise the edges through initializeRect, then fit the radii to the sides and
 * set the type; input they cannot use falls back to a plain or empty rectangle. Other methods
 * branch on the type, so it must match the radii after each change, which isValid checks by
 * computing it afresh. Sums of radii are taken in double, since in float they could round to the
 * wrong side of a limit.
 */
#include "ui/qvRender/rrect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "ui/qvRender/detail/debug_output.h"

namespace qvr {

namespace detail {

namespace {

// Clockwise from the upper left. The quarter-turn code in transform depends on this order, because
// it moves corners round by adding to the index modulo 4.
enum { kUL, kUR, kLR, kLL };

bool Finite(const Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
         std::isfinite(r.bottom);
}

// Half sizes computed per edge so huge rectangles do not overflow to infinity.
float HalfWidth(const Rect& r) { return r.right * 0.5f - r.left * 0.5f; }
float HalfHeight(const Rect& r) { return r.bottom * 0.5f - r.top * 0.5f; }

// Sets both radii of a corner to zero when either is; true when every corner is square.
bool ClampToZero(Point radii[4]) {
  bool allSquare = true;
  for (int i = 0; i < 4; ++i) {
    if (radii[i].x <= 0 || radii[i].y <= 0) {
      radii[i] = {0, 0};
    } else {
      allSquare = false;
    }
  }
  return allSquare;
}

// Lowers the running scale only if the two radii overrun their side: 60 + 60 on a side of 100
// gives 100 / 120, about 0.833. The limit is not negative, so a sum that passes the test is above
// zero and the division is defined.
double MinScale(double a, double b, double limit, double cur) {
  return (a + b) > limit ? std::min(cur, limit / (a + b)) : cur;
}

// Scales two radii of one side, then nudges the larger down until they fit exactly.
void AdjustRadii(double limit, double scale, float* a, float* b) {
  *a = static_cast<float>(*a * scale);
  *b = static_cast<float>(*b * scale);
  // Rounding back to float can push the scaled pair just past the side again. The smaller radius
  // stays and the larger takes what is left, as the same error is relatively smaller there.
  if (double(*a) + *b > limit) {
    float* lo = a;
    float* hi = b;
    if (*lo > *hi) std::swap(lo, hi);
    float newHi = static_cast<float>(limit - *lo);
    while (double(newHi) + *lo > limit) newHi = std::nextafter(newHi, 0.0f);
    *hi = newHi;
  }
}

// True when each side has one inset for both its corners: equal x on the left and on the right,
// equal y at the top and at the bottom.
bool RadiiAreNinePatch(const Point r[4]) {
  return r[kUL].x == r[kLL].x && r[kUL].y == r[kUR].y && r[kUR].x == r[kLR].x &&
         r[kLL].y == r[kLR].y;
}

bool AreRectAndRadiiValid(const Rect& rect, const Point radii[4]) {
  if (!Finite(rect) || rect.left > rect.right || rect.top > rect.bottom) return false;
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(radii[i].x) || !std::isfinite(radii[i].y) || radii[i].x < 0 ||
        radii[i].y < 0) {
      return false;
    }
  }
  const double w = double(rect.right) - rect.left, h = double(rect.bottom) - rect.top;
  return double(radii[kUL].x) + radii[kUR].x <= w && double(radii[kLL].x) + radii[kLR].x <= w &&
         double(radii[kUL].y) + radii[kLL].y <= h && double(radii[kUR].y) + radii[kLR].y <= h;
}

}  // namespace

// Sorts the edges, so {10, 0, 0, 5} becomes {0, 0, 10, 5}. False means the object has already been
// left as a finished empty shape and the calling setter must return at once, without touching
// radii or type.
bool RRectData::initializeRect(const Rect& r) {
  if (!Finite(r)) {
    setEmpty();
    return false;
  }
  rect = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
  if (rect.isEmpty()) {
    for (Point& p : radii) p = {0, 0};
    type = RRect::kEmpty;
    return false;
  }
  return true;
}

void RRectData::setRect(const Rect& r) {
  if (!initializeRect(r)) return;
  for (Point& p : radii) p = {0, 0};
  type = RRect::kRect;
}

void RRectData::setOval(const Rect& r) {
  if (!initializeRect(r)) return;
  const float xr = HalfWidth(rect), yr = HalfHeight(rect);
  // Halving the smallest representable sizes can round to zero although the rectangle is not
  // empty; such a sliver becomes a plain rectangle.
  if (xr == 0 || yr == 0) {
    for (Point& p : radii) p = {0, 0};
    type = RRect::kRect;
    return;
  }
  for (Point& p : radii) p = {xr, yr};
  type = RRect::kOval;
}

void RRectData::setRectXY(const Rect& r, float rx, float ry) {
  if (!initializeRect(r)) return;
  if (!std::isfinite(rx) || !std::isfinite(ry)) rx = ry = 0;
  const double w = double(rect.right) - rect.left, h = double(rect.bottom) - rect.top;
  // One scale for both axes keeps the corner's proportions. Radii 30, 30 on a 100 by 40 rectangle:
  // the height allows 40 / 60 and the width 100 / 60, the smaller wins and both radii become 20.
  if (w < double(rx) + rx || h < double(ry) + ry) {
    const double scale = std::min(w / (double(rx) + rx), h / (double(ry) + ry));
    rx = static_cast<float>(rx * scale);
    ry = static_cast<float>(ry * scale);
  }
  if (rx <= 0 || ry <= 0) {
    setRect(r);
    return;
  }
  for (Point& p : radii) p = {rx, ry};
  type = RRect::kSimple;
  // Radii reaching half of both sides leave no straight edge, so the type is raised from simple to
  // oval.
  if (rx >= HalfWidth(rect) && ry >= HalfHeight(rect)) type = RRect::kOval;
}

void RRectData::setNinePatch(const Rect& r, float l, float t, float rr, float b) {
  if (!initializeRect(r)) return;
  if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(rr) || !std::isfinite(b)) {
    setRect(r);
    return;
  }
  l = std::max(l, 0.0f);
  t = std::max(t, 0.0f);
  rr = std::max(rr, 0.0f);
  b = std::max(b, 0.0f);
  const double w = double(rect.right) - rect.left, h = double(rect.bottom) - rect.top;
  double scale = 1;
  if (double(l) + rr > w) scale = w / (double(l) + rr);
  // Takes the tighter of the two axes and applies it to all four insets, so an overrun on one axis
  // also shrinks the radii on the other.
  if (double(t) + b > h) scale = std::min(scale, h / (double(t) + b));
  if (scale < 1) {
    l = static_cast<float>(l * scale);
    t = static_cast<float>(t * scale);
    rr = static_cast<float>(rr * scale);
    b = static_cast<float>(b * scale);
  }
  // Equal opposite insets mean four equal corners, which have the simpler types. A zero on either
  // axis makes the corners square, and all insets are then cleared because a kRect must carry zero
  // radii.
  if (l == rr && t == b) {
    if (l >= HalfWidth(rect) && t >= HalfHeight(rect)) {
      type = RRect::kOval;
    } else if (l == 0 || t == 0) {
      type = RRect::kRect;
      l = t = rr = b = 0;
    } else {
      type = RRect::kSimple;
    }
  } else {
    type = RRect::kNinePatch;
  }
  radii[kUL] = {l, t};
  radii[kUR] = {rr, t};
  radii[kLR] = {rr, b};
  radii[kLL] = {l, b};
}

// The general setter: a non-finite radius or four square corners give a plain rectangle. Otherwise
// scaleRadii fits the radii and sets the type, and a result that still fails isValid is replaced
// by the rectangle too.
void RRectData::setRectRadii(const Rect& r, const Point in[4]) {
  if (!initializeRect(r)) return;
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(in[i].x) || !std::isfinite(in[i].y)) {
      setRect(r);
      return;
    }
  }
  std::copy(in, in + 4, radii);
  if (ClampToZero(radii)) {
    setRect(r);
    return;
  }
  scaleRadii();
  if (!isValid()) setRect(r);
}

// Finds the one scale that satisfies all four sides, then applies it to every radius so the
// corners keep their relative shape. Top radii 80 and 40 on a width of 100 give 100 / 120, so they
// become about 66.7 and 33.3. Returns whether anything had to shrink.
bool RRectData::scaleRadii() {
  const double w = double(rect.right) - rect.left, h = double(rect.bottom) - rect.top;
  double scale = 1;
  scale = MinScale(radii[kUL].x, radii[kUR].x, w, scale);
  scale = MinScale(radii[kUR].y, radii[kLR].y, h, scale);
  scale = MinScale(radii[kLR].x, radii[kLL].x, w, scale);
  scale = MinScale(radii[kLL].y, radii[kUL].y, h, scale);
  if (scale < 1) {
    AdjustRadii(w, scale, &radii[kUL].x, &radii[kUR].x);
    AdjustRadii(h, scale, &radii[kUR].y, &radii[kLR].y);
    AdjustRadii(w, scale, &radii[kLR].x, &radii[kLL].x);
    AdjustRadii(h, scale, &radii[kLL].y, &radii[kUL].y);
  }
  // Scaling may round a tiny radius down to zero, so half-square corners are cleared before the
  // type is derived from them.
  ClampToZero(radii);
  computeType();
  return scale < 1;
}

void RRectData::computeType() {
  if (rect.isEmpty()) {
    type = RRect::kEmpty;
    return;
  }
  bool allEqual = true;
  // A corner is square as soon as one of its radii is zero. This test is used before the equality
  // test, as four zero corners are also equal and would otherwise be taken for a simple shape.
  bool allSquare = radii[0].x == 0 || radii[0].y == 0;
  for (int i = 1; i < 4; ++i) {
    if (radii[i].x != 0 && radii[i].y != 0) allSquare = false;
    if (radii[i].x != radii[i - 1].x || radii[i].y != radii[i - 1].y) allEqual = false;
  }
  if (allSquare) {
    type = RRect::kRect;
    return;
  }
  if (allEqual) {
    type = (radii[0].x >= HalfWidth(rect) && radii[0].y >= HalfHeight(rect)) ? RRect::kOval
                                                                             : RRect::kSimple;
    return;
  }
  type = RadiiAreNinePatch(radii) ? RRect::kNinePatch : RRect::kComplex;
}

bool RRectData::isValid() const {
  if (!AreRectAndRadiiValid(rect, radii)) return false;
  RRectData copy = *this;
  copy.computeType();
  if (rect.isEmpty()) {
    for (const Point& p : radii) {
      if (p.x != 0 || p.y != 0) return false;
    }
    return type == RRect::kEmpty;
  }
  // computeType accepts a corner with one zero radius as square, but a stored rectangle has to
  // have both at zero, so that is checked separately.
  if (copy.type == RRect::kRect) {
    for (const Point& p : radii) {
      if (p.x != 0 || p.y != 0) return false;
    }
  }
  return copy.type == type;
}

// Tells whether a point already known to lie within the rectangle is also inside the curve.
// Outside the four corner boxes the answer is yes; inside one, c is the offset from that corner's
// ellipse centre. An oval has a single centre and four equal radii, so any index would do.
bool RRectData::checkCorner(float x, float y) const {
  Point c;
  int i;
  if (type == RRect::kOval) {
    c = {x - (rect.left + rect.right) * 0.5f, y - (rect.top + rect.bottom) * 0.5f};
    i = kUL;
  } else if (x < rect.left + radii[kUL].x && y < rect.top + radii[kUL].y) {
    i = kUL;
    c = {x - (rect.left + radii[i].x), y - (rect.top + radii[i].y)};
  } else if (x < rect.left + radii[kLL].x && y > rect.bottom - radii[kLL].y) {
    i = kLL;
    c = {x - (rect.left + radii[i].x), y - (rect.bottom - radii[i].y)};
  } else if (x > rect.right - radii[kUR].x && y < rect.top + radii[kUR].y) {
    i = kUR;
    c = {x - (rect.right - radii[i].x), y - (rect.top + radii[i].y)};
  } else if (x > rect.right - radii[kLR].x && y > rect.bottom - radii[kLR].y) {
    i = kLR;
    c = {x - (rect.right - radii[i].x), y - (rect.bottom - radii[i].y)};
  } else {
    return true;
  }
  const float rx = radii[i].x, ry = radii[i].y;
  // The ellipse test x²/rx² + y²/ry² <= 1 multiplied out to avoid division. With radii 10 at a
  // corner at (0, 0), the point (2, 2) has offset -8, -8 and gives 12800 against 10000, so it is
  // outside; (3, 3) gives 9800 and is inside.
  const float dist = c.x * c.x * ry * ry + c.y * c.y * rx * rx;
  return dist <= (rx * ry) * (rx * ry);
}

bool RRectData::contains(const Rect& r) const {
  if (r.isEmpty() || rect.isEmpty() || r.left < rect.left || r.top < rect.top ||
      r.right > rect.right || r.bottom > rect.bottom) {
    return false;
  }
  if (type == RRect::kRect) return true;
  // The shape is convex, so a rectangle is inside exactly when its four corners are.
  return checkCorner(r.left, r.top) && checkCorner(r.right, r.top) &&
         checkCorner(r.right, r.bottom) && checkCorner(r.left, r.bottom);
}

bool RRectData::transform(const M33& m, RRectData* dst) const {
  if (m.isIdentity()) {
    *dst = *this;
    return true;
  }
  // Rounded corners can be stored only along the axes, so a matrix that tilts the rectangle is
  // refused. Failures return before dst is written.
  if (!m.rectStaysRect()) return false;
  const Rect nr = m.mapRect(rect);
  if (nr.isEmpty()) return false;
  RRectData out;
  out.rect = nr;
  out.type = type;
  if (type == RRect::kRect || type == RRect::kEmpty) {
    *dst = out;
    return true;
  }
  if (type == RRect::kOval) {
    // Takes the radii from the mapped rectangle instead of scaling the old ones, so rounding
    // cannot leave an oval just short of half its sides.
    for (Point& p : out.radii) p = {HalfWidth(nr), HalfHeight(nr)};
    *dst = out;
    return true;
  }
  float xs = m.m[M33::kScaleX], ys = m.m[M33::kScaleY];
  if (!m.isScaleTranslate()) {
    // A quarter turn: the corners move round and the radii swap axes.
    const bool clockwise = m.m[M33::kSkewX] < 0;
    xs = m.m[M33::kSkewY] * (clockwise ? 1 : -1);
    ys = m.m[M33::kSkewX] * (clockwise ? -1 : 1);
    // Adding 3 modulo 4 steps back one corner: after a clockwise turn the upper right, 1, takes
    // its radii from (1 + 3) % 4 = 0, the upper left.
    const int dir = clockwise ? 3 : 1;
    for (int i = 0; i < 4; ++i) {
      const int src = (i + dir) % 4;
      out.radii[i] = {radii[src].y, radii[src].x};
    }
  } else {
    std::copy(radii, radii + 4, out.radii);
  }
  const bool flipX = xs < 0, flipY = ys < 0;
  // Radii are lengths and must not turn negative, so the signs were saved first. Under a plain
  // mirroring scale the mapped edges come out sorted again, and the swaps below move the radii to
  // the corners where they now belong.
  xs = std::fabs(xs);
  ys = std::fabs(ys);
  for (Point& p : out.radii) p = {p.x * xs, p.y * ys};
  if (flipX && flipY) {
    std::swap(out.radii[kUL], out.radii[kLR]);
    std::swap(out.radii[kUR], out.radii[kLL]);
  } else if (flipX) {
    std::swap(out.radii[kUR], out.radii[kUL]);
    std::swap(out.radii[kLR], out.radii[kLL]);
  } else if (flipY) {
    std::swap(out.radii[kUL], out.radii[kLL]);
    std::swap(out.radii[kUR], out.radii[kLR]);
  }
  if (!AreRectAndRadiiValid(out.rect, out.radii)) return false;
  // The sums have just been checked against the sides, so nothing shrinks here; the call serves to
  // clear half-square corners and to derive the type again.
  out.scaleRadii();
  *dst = out;
  return true;
}

}  // namespace detail

RRect::Ptr RRect::MakeRectXY(const Rect& rect, float rx, float ry) {
  auto r = std::make_shared<RRectImpl_Sk>();
  r->setRectXY(rect, rx, ry);
  return r;
}

RRect::Ptr RRect::MakeRectXY(const RECT& rect, float rx, float ry) {
  // A float holds whole numbers exactly only up to 16777216; larger coordinates may be rounded, as
  // 16777217 becomes 16777216.
  return MakeRectXY(Rect{float(rect.left), float(rect.top), float(rect.right), float(rect.bottom)},
                    rx, ry);
}

void RRectImpl_Sk::offset(float dx, float dy) {
  Rect& r = d_.rect;
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

// Writes left, top, right, bottom, then an x and y radius per corner in enumeration order, so the
// lower right, index 2, sits at v[8] and v[9]. The type is not stored. The buffer must have room
// for kSizeInMemory bytes.
size_t RRectImpl_Sk::writeToMemory(void* buffer) const {
  float v[12] = {d_.rect.left, d_.rect.top, d_.rect.right, d_.rect.bottom};
  for (int i = 0; i < 4; ++i) {
    v[4 + 2 * i] = d_.radii[i].x;
    v[5 + 2 * i] = d_.radii[i].y;
  }
  std::memcpy(buffer, v, kSizeInMemory);
  return kSizeInMemory;
}

// Too short a buffer returns 0 and changes nothing. Otherwise the values pass through
// setRectRadii, which sorts the edges, fits the radii and rebuilds the type, so the shape can
// differ from the bytes read. memcpy allows a buffer of any alignment.
size_t RRectImpl_Sk::readFromMemory(const void* buffer, size_t length) {
  if (length < kSizeInMemory) return 0;
  float v[12];
  std::memcpy(v, buffer, kSizeInMemory);
  Point radii[4];
  for (int i = 0; i < 4; ++i) radii[i] = {v[4 + 2 * i], v[5 + 2 * i]};
  d_.setRectRadii(Rect{v[0], v[1], v[2], v[3]}, radii);
  return kSizeInMemory;
}

bool RRectImpl_Sk::transform(const Matrix::Ptr& matrix, const Ptr& dst) const {
  auto* out = dynamic_cast<RRectImpl_Sk*>(dst.get());
  if (!matrix || !out) return false;
  // Works in a local copy, so a failed transform leaves dst as it was and dst may be this same
  // object.
  detail::RRectData d;
  if (!d_.transform(ToM33(*matrix), &d)) return false;
  out->d_ = d;
  return true;
}

void RRectImpl_Sk::dump(bool asHex) const {
  auto num = [asHex](float f) {
    char buf[48];
    // Hexadecimal shows the exact bits, 1.0 as 0x3f800000, whereas %g rounds to six significant
    // digits and can make different values look alike.
    if (asHex) {
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      std::snprintf(buf, sizeof buf, "0x%08x", bits);
    } else {
      std::snprintf(buf, sizeof buf, "%g", f);
    }
    return std::string(buf);
  };
  std::string s = "RRect rect {" + num(d_.rect.left) + ", " + num(d_.rect.top) + ", " +
                  num(d_.rect.right) + ", " + num(d_.rect.bottom) + "} radii {";
  for (int i = 0; i < 4; ++i) {
    s += (i ? ", " : "") + num(d_.radii[i].x) + " " + num(d_.radii[i].y);
  }
  s += "} type " + std::to_string(d_.type);
  detail::DebugOutput(s + "\n");
}

}  // namespace qvr
