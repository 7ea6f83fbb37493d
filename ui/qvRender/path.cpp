/*
 * Builds and queries 2D paths kept as parallel lists of verbs, points and conic weights. The
 * public calls of PathImpl_Sk change d_, then drop the cached bounds and the remembered oval or
 * round rectangle; most of them return the path itself so calls can be chained. Ovals, round
 * rectangles and arcs are turned into conics, using the point walkers and the unit arc builder
 * below. Anything that walks a path moves through points and weights in step with the verbs, so
 * the three lists must grow together.
 */
#include "ui/qvRender/path.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qvr {

using detail::M33;
using detail::PathData;

namespace {

// The cosine of 45 degrees, which is the weight that makes a conic an exact quarter of a circle or
// ellipse.
constexpr float kRoot2Over2 = 0.707106781f;
constexpr float kNearlyZero = 1.0f / 4096;

// The tolerance is absolute, about 0.000244, and does not grow with the size of the values
// compared.
bool NearlyZero(float v) { return std::fabs(v) <= kNearlyZero; }
bool NearlyEqual(float a, float b) { return std::fabs(a - b) <= kNearlyZero; }

// Float rounding gives about -0.00000009 for the sine of pi. Snapping this to an exact zero lets
// axis points compare equal and lets the exact zero tests in BuildUnitArc pick the right quadrant.
float SinSnap(float rad) {
  const float v = std::sin(rad);
  return NearlyZero(v) ? 0.0f : v;
}
float CosSnap(float rad) {
  const float v = std::cos(rad);
  return NearlyZero(v) ? 0.0f : v;
}

// Walks the four corners (or edge midpoints) of a rectangle from a start index.
struct PointIter {
  // Room for the eight points of a round rectangle; rectangles and ovals fill only the first four,
  // and n keeps the index within the filled part.
  Point pts[8];
  int n, index, step;
  // Walking backwards is done by stepping count - 1 modulo count, so the index never turns
  // negative: with four points, 0 goes to 3, then 2. A start beyond the last point wraps around.
  PointIter(int count, PathDirection dir, unsigned start)
      : n(count),
        index(static_cast<int>(start % count)),
        step(dir == PathDirection::kCW ? 1 : count - 1) {}
  Point current() const { return pts[index]; }
  Point next() {
    index = (index + step) % n;
    return pts[index];
  }
};

// Index 0 is the top left corner and the rest follow clockwise, with y growing downwards. Callers
// turn their own start indices into this order.
PointIter RectIter(const Rect& r, PathDirection dir, unsigned start) {
  PointIter it(4, dir, start);
  it.pts[0] = {r.left, r.top};
  it.pts[1] = {r.right, r.top};
  it.pts[2] = {r.right, r.bottom};
  it.pts[3] = {r.left, r.bottom};
  return it;
}

// Index 0 is the top middle, 1 the right, 2 the bottom and 3 the left. Going clockwise, the corner
// between oval points i and i + 1 is rectangle corner i + 1, which addOval relies on.
PointIter OvalIter(const Rect& r, PathDirection dir, unsigned start) {
  PointIter it(4, dir, start);
  const float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
  it.pts[0] = {cx, r.top};
  it.pts[1] = {r.right, cy};
  it.pts[2] = {cx, r.bottom};
  it.pts[3] = {r.left, cy};
  return it;
}

// Two points per corner, starting on the top edge just after the top left curve. Going clockwise,
// an even index is followed by a straight edge and an odd one by a corner curve. The radii run top
// left, top right, bottom right, bottom left.
PointIter RRectIter(const detail::RRectData& rr, PathDirection dir, unsigned start) {
  PointIter it(8, dir, start);
  const Rect& b = rr.rect;
  const Point* rd = rr.radii;
  it.pts[0] = {b.left + rd[0].x, b.top};
  it.pts[1] = {b.right - rd[1].x, b.top};
  it.pts[2] = {b.right, b.top + rd[1].y};
  it.pts[3] = {b.right, b.bottom - rd[2].y};
  it.pts[4] = {b.right - rd[2].x, b.bottom};
  it.pts[5] = {b.left + rd[3].x, b.bottom};
  it.pts[6] = {b.left, b.bottom - rd[3].y};
  it.pts[7] = {b.left, b.top + rd[0].y};
  return it;
}

struct Conic {
  Point p[3];
  float w;
};

// Conics of the unit circle arc from start to stop (unit vectors), mapped by the matrix.
int BuildUnitArc(Point start, Point stop, PathDirection dir, const M33& user, Conic dst[5]) {
  // The dot and cross products give the stop vector as seen when the start vector is turned onto
  // (1, 0), so the quadrant logic below only has to deal with arcs that begin there.
  const float x = start.x * stop.x + start.y * stop.y;
  float y = start.x * stop.y - start.y * stop.x;
  const float absY = std::fabs(y);
  const bool cw = dir == PathDirection::kCW;
  // Start and stop nearly coincide and the stop lies slightly ahead in the sweep direction, so
  // there is no arc to draw. The caller then adds a single point. A stop slightly behind is an
  // almost full turn and goes on.
  if (absY <= kNearlyZero && x > 0 && ((y >= 0 && cw) || (y <= 0 && !cw))) return 0;
  if (!cw) y = -y;
  int quadrant = 0;
  if (y == 0) {
    quadrant = 2;
  } else if (x == 0) {
    quadrant = y > 0 ? 1 : 3;
  } else {
    // Counts the whole quarters before the stop. For example, a stop at 135 degrees has x < 0 and
    // y > 0, giving one full quarter and a remainder of 45 degrees.
    if (y < 0) quadrant += 2;
    if ((x < 0) != (y < 0)) quadrant += 1;
  }
  static const Point kQuadrantPts[] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                                       {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  // At most three whole quarters plus one remainder are written, so the five slots of dst are
  // enough.
  int count = quadrant;
  for (int i = 0; i < count; ++i) {
    dst[i] = {{kQuadrantPts[i * 2], kQuadrantPts[i * 2 + 1], kQuadrantPts[i * 2 + 2]}, kRoot2Over2};
  }
  const Point finalP{x, y};
  const Point lastQ = kQuadrantPts[quadrant * 2];
  const float dot = lastQ.x * finalP.x + lastQ.y * finalP.y;
  // A dot product of 1 means the stop sits exactly on a quarter point, so no remainder conic is
  // needed.
  if (dot < 1) {
    Point off{lastQ.x + x, lastQ.y + y};
    // The control point lies on the bisector at distance 1 / cos(half the angle), and that cosine
    // is also the conic weight. For a remainder of 60 degrees the dot is 0.5, the weight about
    // 0.866 and the distance about 1.155.
    const float cosHalf = std::sqrt((1 + dot) / 2);
    const float len = std::sqrt(off.x * off.x + off.y * off.y);
    if (len > 0) {
      const float s = (1 / cosHalf) / len;
      off = {off.x * s, off.y * s};
    }
    if (!(NearlyEqual(lastQ.x, off.x) && NearlyEqual(lastQ.y, off.y))) {
      dst[count++] = {{lastQ, off, finalP}, cosHalf};
    }
  }
  // Rotate so the unit start lies on the start vector, flip for counter-clockwise.
  M33 m;
  m.m[M33::kScaleX] = start.x;
  m.m[M33::kSkewX] = -start.y;
  m.m[M33::kSkewY] = start.y;
  m.m[M33::kScaleY] = start.x;
  m = M33::Concat(M33::Scale(1, cw ? 1.0f : -1.0f), m);
  m = M33::Concat(user, m);
  for (int i = 0; i < count; ++i) {
    for (Point& p : dst[i].p) p = m.map(p.x, p.y);
  }
  return count;
}

// The first point replaces the rectangle instead of joining it; otherwise the origin of an empty
// rectangle would count as part of the bounds.
void ExtendBounds(Rect* r, bool* first, Point p) {
  if (*first) {
    *r = {p.x, p.y, p.x, p.y};
    *first = false;
    return;
  }
  r->left = std::min(r->left, p.x);
  r->top = std::min(r->top, p.y);
  r->right = std::max(r->right, p.x);
  r->bottom = std::max(r->bottom, p.y);
}

// Roots of a t^2 + b t + c inside (0, 1).
int UnitQuadRoots(double a, double b, double c, double t[2]) {
  int n = 0;
  auto add = [&](double v) {
    if (v > 0 && v < 1) t[n++] = v;
  };
  // With almost no square term the formula below would divide by nearly zero, so the equation is
  // solved as a line. Quads always come this way, because their weight of 1 makes a equal to zero.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) add(-c / b);
    return n;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return 0;
  const double s = std::sqrt(disc);
  add((-b - s) / (2 * a));
  add((-b + s) / (2 * a));
  return n;
}

}  // namespace

namespace detail {

// Counts the points a verb adds to the list. The start of a segment is not included, as it is the
// end point of the verb before it. Each loop over verbs uses this to stay in step with the points.
int PointsInVerb(uint8_t verb) {
  switch (verb) {
    case kMove_Verb:
    case kLine_Verb:
      return 1;
    case kQuad_Verb:
    case kConic_Verb:
      return 2;
    case kCubic_Verb:
      return 3;
    default:
      return 0;
  }
}

// Also true for a path with no verbs. It tells addOval and addRRectData whether the new shape will
// be the only drawn contour.
bool PathData::onlyMoves() const {
  return std::all_of(verbs.begin(), verbs.end(), [](uint8_t v) { return v == kMove_Verb; });
}

// A lastMoveToIndex of zero or more is the point index where the open contour began. A negative
// one means no contour is open, and its complement is the start of the last closed one. Drawing
// after a close therefore begins a new contour at that start point.
void PathData::injectMoveToIfNeeded() {
  if (lastMoveToIndex >= 0) return;
  Point p;
  if (!verbs.empty()) p = points[~lastMoveToIndex];
  moveTo(p.x, p.y);
}

void PathData::moveTo(float x, float y) {
  lastMoveToIndex = static_cast<int>(points.size());
  verbs.push_back(kMove_Verb);
  points.push_back({x, y});
}

void PathData::lineTo(float x, float y) {
  injectMoveToIfNeeded();
  verbs.push_back(kLine_Verb);
  points.push_back({x, y});
}

void PathData::quadTo(float x1, float y1, float x2, float y2) {
  injectMoveToIfNeeded();
  verbs.push_back(kQuad_Verb);
  points.insert(points.end(), {{x1, y1}, {x2, y2}});
}

// Only weights that need a true conic are stored. Zero, negative and NaN weights give the chord,
// an infinite one gives the two control lines, and 1 gives a quad. No weight is pushed in those
// cases, so readers must take one weight per conic verb and not per call.
void PathData::conicTo(float x1, float y1, float x2, float y2, float w) {
  if (!(w > 0)) {
    lineTo(x2, y2);
  } else if (!std::isfinite(w)) {
    lineTo(x1, y1);
    lineTo(x2, y2);
  } else if (w == 1) {
    quadTo(x1, y1, x2, y2);
  } else {
    injectMoveToIfNeeded();
    verbs.push_back(kConic_Verb);
    points.insert(points.end(), {{x1, y1}, {x2, y2}});
    weights.push_back(w);
  }
}

void PathData::cubicTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  injectMoveToIfNeeded();
  verbs.push_back(kCubic_Verb);
  points.insert(points.end(), {{x1, y1}, {x2, y2}, {x3, y3}});
}

void PathData::close() {
  // Repeated closes collapse into one, and closing an empty path adds nothing.
  if (!verbs.empty() && verbs.back() != kClose_Verb) verbs.push_back(kClose_Verb);
  // Marks the contour as closed without losing its start: index 4 becomes -5, and the complement
  // of -5 is 4 again.
  if (lastMoveToIndex >= 0) lastMoveToIndex = ~lastMoveToIndex;
}

bool PathData::lastPt(Point* out) const {
  if (points.empty()) {
    if (out) *out = {0, 0};
    return false;
  }
  if (out) *out = points.back();
  return true;
}

// Moves points only; the conic weights stay as they were.
void PathData::mapPoints(const M33& m) {
  for (Point& p : points) p = m.map(p.x, p.y);
}

}  // namespace detail

Path::Ptr Path::Make() { return PathImpl_Sk::Create(); }

std::shared_ptr<PathImpl_Sk> PathImpl_Sk::Create() {
  std::shared_ptr<PathImpl_Sk> p(new PathImpl_Sk());
  // The object holds itself weakly, since a strong pointer would keep it alive forever. This must
  // be set before self() is first used, because making a shared pointer from an empty weak one
  // throws.
  p->weak_self_ = p;
  return p;
}

Path::Ptr PathImpl_Sk::self() { return Ptr(weak_self_); }

// Must go with each change of geometry made through d_, because PathData knows nothing of the
// cached bounds. Calls that record a shape run this first and set the shape afterwards, or it
// would be wiped.
void PathImpl_Sk::edited() {
  d_.shape = PathData::Shape::kNone;
  bounds_valid_ = false;
}

bool PathImpl_Sk::equals(const Ptr& other) const {
  // A null path counts as equal to an empty one with the winding fill.
  if (!other) return d_.verbs.empty() && d_.fillType == PathFillType::kWinding;
  if (other.get() == this) return true;
  auto* o = dynamic_cast<const PathImpl_Sk*>(other.get());
  return o && d_ == o->d_;
}

void PathImpl_Sk::setFillType(PathFillType ft) {
  // Keeps the two low bits, so the value 5 is stored as 1. Neither bounds nor shape depend on the
  // fill type, so edited() is not needed.
  d_.fillType = static_cast<PathFillType>(static_cast<int32_t>(ft) & 3);
}

bool PathImpl_Sk::isOval(Rect* bounds) const {
  if (d_.shape != PathData::Shape::kOval) return false;
  if (bounds) *bounds = getBounds();
  return true;
}

bool PathImpl_Sk::isRRect(const RRect::Ptr& rrect) const {
  if (d_.shape != PathData::Shape::kRRect) return false;
  // A null or foreign rrect is left alone and the answer is still true, so it can be called just
  // to ask. Paths recorded as ovals answer false.
  if (auto* r = dynamic_cast<RRectImpl_Sk*>(rrect.get())) r->setData(d_.shapeRRect);
  return true;
}

void PathImpl_Sk::reset() {
  d_ = PathData();
  // Swapping with a temporary makes sure the verb storage is released, unlike rewind, which clears
  // the lists but keeps their capacity for reuse.
  std::vector<uint8_t>().swap(d_.verbs);
  bounds_valid_ = false;
}

void PathImpl_Sk::rewind() {
  const bool vol = d_.isVolatile;
  d_.verbs.clear();
  d_.points.clear();
  d_.weights.clear();
  d_.fillType = PathFillType::kWinding;
  // No open contour, so the next drawing verb puts in a move first.
  d_.lastMoveToIndex = ~0;
  d_.isVolatile = vol;
  edited();
}

bool PathImpl_Sk::isLastContourClosed() const {
  return !d_.verbs.empty() && d_.verbs.back() == kClose_Verb;
}

bool PathImpl_Sk::isLine(Point line[2]) const {
  // The match is exact: a trailing close or a second move makes the answer false.
  if (d_.verbs.size() != 2 || d_.verbs[0] != kMove_Verb || d_.verbs[1] != kLine_Verb) {
    return false;
  }
  if (line) {
    line[0] = d_.points[0];
    line[1] = d_.points[1];
  }
  return true;
}

Point PathImpl_Sk::getPoint(int index) const {
  if (index < 0 || index >= countPoints()) return {0, 0};
  return d_.points[index];
}

// Returns the full count even when fewer points were copied, so a caller can pass null to learn
// the size and then call again with a buffer.
int PathImpl_Sk::getPoints(Point* points, int max) const {
  const int n = countPoints();
  if (points && max > 0) std::copy_n(d_.points.begin(), std::min(max, n), points);
  return n;
}

int PathImpl_Sk::getVerbs(uint8_t* verbs, int max) const {
  const int n = countVerbs();
  if (verbs && max > 0) std::copy_n(d_.verbs.begin(), std::min(max, n), verbs);
  return n;
}

// Counts reserved capacity rather than used entries, so the result does not shrink after rewind.
size_t PathImpl_Sk::approximateBytesUsed() const {
  return sizeof(*this) + d_.verbs.capacity() + d_.points.capacity() * sizeof(Point) +
         d_.weights.capacity() * sizeof(float);
}

// Covers the control points too, so it may be larger than the drawn curve. The returned reference
// is to the cache of this object and is overwritten by the first call after an edit.
const Rect& PathImpl_Sk::getBounds() const {
  if (!bounds_valid_) {
    bounds_ = {};
    bool first = true;
    for (const Point& p : d_.points) ExtendBounds(&bounds_, &first, p);
    bounds_valid_ = true;
  }
  return bounds_;
}

Rect PathImpl_Sk::computeTightBounds() const {
  // With lines alone the point bounds are already exact, so the cached result will do.
  if (getSegmentMasks() == kLine_SegmentMask || d_.points.empty()) return getBounds();
  Rect r;
  bool first = true;
  size_t pi = 0, wi = 0;
  Point cur;
  for (uint8_t v : d_.verbs) {
    const Point* p = d_.points.data() + pi;
    switch (v) {
      case kMove_Verb:
      case kLine_Verb:
        ExtendBounds(&r, &first, p[0]);
        cur = p[0];
        break;
      case kQuad_Verb:
      case kConic_Verb: {
        const double w = v == kConic_Verb ? d_.weights[wi++] : 1.0;
        auto eval = [&](double t) {
          const double a = (1 - t) * (1 - t), b = 2 * w * t * (1 - t), c = t * t;
          const double den = a + b + c;
          return Point{float((a * cur.x + b * p[0].x + c * p[1].x) / den),
                       float((a * cur.y + b * p[0].y + c * p[1].y) / den)};
        };
        // Each axis is solved on its own, since a curve reaches its extremes where the derivative
        // of x or of y is zero. For a quad with y values 0, 10, 0 the terms are a = 0, b = -20, c
        // = 10, so t = 0.5 and y there is 5, while the point bounds would say 10.
        for (int axis = 0; axis < 2; ++axis) {
          const double p0 = axis ? cur.y : cur.x, p1 = axis ? p[0].y : p[0].x,
                       p2 = axis ? p[1].y : p[1].x;
          const double p20 = p2 - p0, p10 = p1 - p0;
          double t[2];
          const int n = UnitQuadRoots(w * p20 - p20, p20 - 2 * w * p10, w * p10, t);
          for (int i = 0; i < n; ++i) ExtendBounds(&r, &first, eval(t[i]));
        }
        // The end point joins after the extremes, and cur may change only now, because eval reads
        // the start of the segment through it.
        ExtendBounds(&r, &first, p[1]);
        cur = p[1];
        break;
      }
      case kCubic_Verb: {
        auto eval = [&](double t) {
          const double u = 1 - t;
          const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          return Point{float(a * cur.x + b * p[0].x + c * p[1].x + d * p[2].x),
                       float(a * cur.y + b * p[0].y + c * p[1].y + d * p[2].y)};
        };
        for (int axis = 0; axis < 2; ++axis) {
          const double p0 = axis ? cur.y : cur.x, p1 = axis ? p[0].y : p[0].x,
                       p2 = axis ? p[1].y : p[1].x, p3 = axis ? p[2].y : p[2].x;
          // Derivative / 3: (p1-p0)(1-t)^2 + 2(p2-p1)t(1-t) + (p3-p2)t^2.
          const double a = p3 - 3 * p2 + 3 * p1 - p0, b = 2 * (p2 - 2 * p1 + p0), c = p1 - p0;
          double t[2];
          const int n = UnitQuadRoots(a, b, c, t);
          // For y values 0, 10, 10, 0 the root is t = 0.5 and the curve reaches 7.5 there.
          for (int i = 0; i < n; ++i) ExtendBounds(&r, &first, eval(t[i]));
        }
        ExtendBounds(&r, &first, p[2]);
        cur = p[2];
        break;
      }
      default:
        break;
    }
    pi += detail::PointsInVerb(v);
  }
  return r;
}

Path::Ptr PathImpl_Sk::moveTo(const Point& p) { return moveTo(p.x, p.y); }

Path::Ptr PathImpl_Sk::moveTo(float x, float y) {
  d_.moveTo(x, y);
  edited();
  return self();
}

Path::Ptr PathImpl_Sk::rMoveTo(float dx, float dy) {
  Point p;
  d_.lastPt(&p);
  return moveTo(p.x + dx, p.y + dy);
}

Path::Ptr PathImpl_Sk::lineTo(const Point& p) { return lineTo(p.x, p.y); }

Path::Ptr PathImpl_Sk::lineTo(float x, float y) {
  d_.lineTo(x, y);
  edited();
  return self();
}

Path::Ptr PathImpl_Sk::rLineTo(float dx, float dy) {
  // After a close this opens a new contour at the start of the old one, so the offsets below count
  // from that point and not from the last one before the close.
  d_.injectMoveToIfNeeded();
  Point p;
  d_.lastPt(&p);
  return lineTo(p.x + dx, p.y + dy);
}

Path::Ptr PathImpl_Sk::quadTo(const Point& p1, const Point& p2) {
  return quadTo(p1.x, p1.y, p2.x, p2.y);
}

Path::Ptr PathImpl_Sk::quadTo(float x1, float y1, float x2, float y2) {
  d_.quadTo(x1, y1, x2, y2);
  edited();
  return self();
}

Path::Ptr PathImpl_Sk::rQuadTo(float dx1, float dy1, float dx2, float dy2) {
  d_.injectMoveToIfNeeded();
  Point p;
  d_.lastPt(&p);
  return quadTo(p.x + dx1, p.y + dy1, p.x + dx2, p.y + dy2);
}

Path::Ptr PathImpl_Sk::conicTo(float x1, float y1, float x2, float y2, float w) {
  d_.conicTo(x1, y1, x2, y2, w);
  edited();
  return self();
}

Path::Ptr PathImpl_Sk::rConicTo(float dx1, float dy1, float dx2, float dy2, float w) {
  d_.injectMoveToIfNeeded();
  Point p;
  d_.lastPt(&p);
  return conicTo(p.x + dx1, p.y + dy1, p.x + dx2, p.y + dy2, w);
}

Path::Ptr PathImpl_Sk::cubicTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  d_.cubicTo(x1, y1, x2, y2, x3, y3);
  edited();
  return self();
}

Path::Ptr PathImpl_Sk::rCubicTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
  d_.injectMoveToIfNeeded();
  Point p;
  d_.lastPt(&p);
  return cubicTo(p.x + dx1, p.y + dy1, p.x + dx2, p.y + dy2, p.x + dx3, p.y + dy3);
}

Path::Ptr PathImpl_Sk::arcTo(Point radii, float xAxisRotate, ArcSize large, PathDirection sweep,
                             Point end) {
  return arcTo(radii.x, radii.y, xAxisRotate, large, sweep, end.x, end.y);
}

Path::Ptr PathImpl_Sk::arcTo(float rx, float ry, float angle, ArcSize large, PathDirection sweep,
                             float x, float y) {
  d_.injectMoveToIfNeeded();
  edited();
  Point src[2];
  d_.lastPt(&src[0]);
  // A zero radius, or an end equal to the start, leaves no ellipse to follow, so a line is added
  // instead.
  if (rx == 0 || ry == 0) return lineTo(x, y);
  src[1] = {x, y};
  if (src[0] == src[1]) return lineTo(x, y);
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  const Point mid{(src[0].x - src[1].x) * 0.5f, (src[0].y - src[1].y) * 0.5f};
  // Turns half the chord into the ellipse's own axes, where the test for radii that are too small
  // is a plain sum of squares.
  const Point tm = M33::Rotate(-angle).map(mid.x, mid.y);
  const float sx = tm.x * tm.x, sy = tm.y * tm.y;
  float radiiScale = sx / (rx * rx) + sy / (ry * ry);
  // The ellipse cannot span both points, so both radii grow by the same factor until it just does.
  // For radii of 5 and points 20 apart the sum is 100 / 25 = 4, the factor 2 and the new radii 10.
  if (radiiScale > 1) {
    radiiScale = std::sqrt(radiiScale);
    rx *= radiiScale;
    ry *= radiiScale;
  }
  // From here the ellipse is a unit circle, so finding the centre and the angles is circle
  // geometry. The result is mapped back with fromUnit.
  const M33 toUnit = M33::Concat(M33::Scale(1 / rx, 1 / ry), M33::Rotate(-angle));
  Point unit[2] = {toUnit.map(src[0].x, src[0].y), toUnit.map(src[1].x, src[1].y)};
  Point delta{unit[1].x - unit[0].x, unit[1].y - unit[0].y};
  const float d = delta.x * delta.x + delta.y * delta.y;
  // The centre lies on the chord's perpendicular bisector. The clamp to zero absorbs rounding when
  // the chord is a full diameter.
  float scaleFactor = std::sqrt(std::max(1 / d - 0.25f, 0.0f));
  // Two circles pass through both points, and the sign picks one. From (0, 0) to (10, 10) with
  // radius 10, small and clockwise, the unit points are (0, 0) and (1, 1), the factor is 0.5 and
  // the centre (0, 1), giving a sweep from -90 to 0 degrees.
  if ((sweep == PathDirection::kCCW) != (large == ArcSize::kLarge)) scaleFactor = -scaleFactor;
  delta = {delta.x * scaleFactor, delta.y * scaleFactor};
  Point center{(unit[0].x + unit[1].x) * 0.5f, (unit[0].y + unit[1].y) * 0.5f};
  center = {center.x - delta.y, center.y + delta.x};
  unit[0] = {unit[0].x - center.x, unit[0].y - center.y};
  unit[1] = {unit[1].x - center.x, unit[1].y - center.y};
  const float theta1 = std::atan2(unit[0].y, unit[0].x);
  const float theta2 = std::atan2(unit[1].y, unit[1].x);
  float thetaArc = theta2 - theta1;
  const float kPi = static_cast<float>(M_PI);
  // The difference of two atan2 results can point the wrong way round, so a full turn is added or
  // taken off to match the wanted direction.
  if (thetaArc < 0 && sweep == PathDirection::kCW) {
    thetaArc += kPi * 2;
  } else if (thetaArc > 0 && sweep != PathDirection::kCW) {
    thetaArc -= kPi * 2;
  }
  // Tiny sweeps make the maths below unstable.
  if (std::fabs(thetaArc) < kPi / (1000 * 1000)) return lineTo(x, y);
  // Points far apart leave a centre that is not a number: the arc becomes its chord.
  if (!std::isfinite(thetaArc)) return lineTo(x, y);
  const M33 fromUnit = M33::Concat(M33::Rotate(angle), M33::Scale(rx, ry));
  // One conic covers at most 120 degrees, which keeps the half angle at 60 or less and its tangent
  // bounded. A sweep of 270 degrees becomes three conics of 90.
  const int segments = static_cast<int>(std::ceil(std::fabs(thetaArc / (2 * kPi / 3))));
  const float thetaWidth = thetaArc / segments;
  const float t = std::tan(0.5f * thetaWidth);
  if (!std::isfinite(t)) return self();
  float startTheta = theta1;
  const float w = std::sqrt(0.5f + std::cos(thetaWidth) * 0.5f);
  auto isInt = [](float v) { return v == std::floor(v); };
  // Quarter arcs between whole-number points stay on whole numbers, keeping round
  // rectangles convex.
  const bool expectIntegers =
      NearlyZero(kPi / 2 - std::fabs(thetaWidth)) && isInt(rx) && isInt(ry) && isInt(x) && isInt(y);
  for (int i = 0; i < segments; ++i) {
    const float endTheta = startTheta + thetaWidth;
    const float s = SinSnap(endTheta), c = CosSnap(endTheta);
    Point u1{c + center.x, s + center.y};
    // Steps back from the segment end along the tangent by tan(half the angle), which reaches the
    // point where the tangents of both ends meet. That is the control point.
    Point u0{u1.x + t * s, u1.y - t * c};
    Point m0 = fromUnit.map(u0.x, u0.y), m1 = fromUnit.map(u1.x, u1.y);
    if (expectIntegers) {
      m0 = {std::round(m0.x), std::round(m0.y)};
      m1 = {std::round(m1.x), std::round(m1.y)};
    }
    d_.conicTo(m0.x, m0.y, m1.x, m1.y, w);
    startTheta = endTheta;
  }
  // Puts the end exactly where the caller asked, removing rounding gathered over the segments. It
  // also runs edited() for the conics added straight to d_.
  setLastPt(x, y);
  return self();
}

Path::Ptr PathImpl_Sk::arcTo(float x1, float y1, float x2, float y2, float radius) {
  d_.injectMoveToIfNeeded();
  edited();
  if (radius == 0) return lineTo(x1, y1);
  Point start;
  d_.lastPt(&start);
  // Points that coincide give a length of zero, and the division then yields values that are not
  // finite, which is how this reports failure.
  auto norm = [](double x, double y, double out[2]) {
    const double len = std::sqrt(x * x + y * y);
    out[0] = x / len;
    out[1] = y / len;
    return std::isfinite(out[0]) && std::isfinite(out[1]);
  };
  double before[2], after[2];
  const bool okB = norm(double(x1) - start.x, double(y1) - start.y, before);
  const bool okA = norm(double(x2) - x1, double(y2) - y1, after);
  const double cosh = before[0] * after[0] + before[1] * after[1];
  const double sinh = before[0] * after[1] - before[1] * after[0];
  // With no usable direction, or with both legs on one line, no circle can touch both, so only the
  // corner itself is reached.
  if (!okB || !okA || NearlyZero(static_cast<float>(sinh))) return lineTo(x1, y1);
  // The distance from the corner to each tangent point. From (0, 0) around (10, 0) towards (10,
  // 10) with radius 5, the cosine is 0 and the sine 1, so it is 5: a line to (5, 0), then a conic
  // to (10, 5) with weight 0.707.
  const float dist = std::fabs(static_cast<float>(radius * (1 - cosh) / sinh));
  const float xx = x1 - dist * static_cast<float>(before[0]);
  const float yy = y1 - dist * static_cast<float>(before[1]);
  const float ax = static_cast<float>(after[0]) * dist, ay = static_cast<float>(after[1]) * dist;
  d_.lineTo(xx, yy);
  const float weight = std::sqrt(static_cast<float>(0.5 + cosh * 0.5));
  return conicTo(x1, y1, x1 + ax, y1 + ay, weight);
}

Path::Ptr PathImpl_Sk::arcTo(const Rect& oval, float startAngle, float sweepAngle,
                             bool forceMoveTo) {
  if (oval.width() < 0 || oval.height() < 0) return self();
  edited();
  // Reduces the start to less than one turn while keeping its sign: 450 becomes 90 and -450
  // becomes -90.
  startAngle = std::fmod(startAngle, 360.0f);
  // An empty path has no point to draw a line from.
  if (d_.verbs.empty()) forceMoveTo = true;
  // Joins the arc to what is there: a move when forced, nothing when the path already ends at the
  // arc's start, and a line otherwise.
  auto addPt = [&](Point p) {
    Point last;
    if (forceMoveTo) {
      d_.moveTo(p.x, p.y);
    } else if (!d_.lastPt(&last) || !NearlyEqual(last.x, p.x) || !NearlyEqual(last.y, p.y)) {
      d_.lineTo(p.x, p.y);
    }
  };
  const float cx = (oval.left + oval.right) * 0.5f, cy = (oval.top + oval.bottom) * 0.5f;
  // A lone point: moving into and out of ovals must not distort their bounds.
  if (sweepAngle == 0 && (startAngle == 0 || startAngle == 360)) {
    Point p{oval.right, cy};
    forceMoveTo ? d_.moveTo(p.x, p.y) : d_.lineTo(p.x, p.y);
    return self();
  }
  if (oval.width() == 0 && oval.height() == 0) {
    forceMoveTo ? d_.moveTo(oval.right, oval.top) : d_.lineTo(oval.right, oval.top);
    return self();
  }
  const float kDeg = static_cast<float>(M_PI / 180);
  const float startRad = startAngle * kDeg;
  float stopRad = (startAngle + sweepAngle) * kDeg;
  Point startV{CosSnap(startRad), SinSnap(startRad)};
  Point stopV{CosSnap(stopRad), SinSnap(stopRad)};
  if (startV == stopV) {
    // A sweep just under a full turn rounds to coincident vectors; nudge the stop.
    const float sw = std::fabs(sweepAngle);
    if (sw < 360 && sw > 359) {
      // Backs the stop away from the end by 1/512 radian at a time, against the sweep. Without it
      // a sweep of 359.99 degrees could look like no sweep and end as one point below.
      const float delta = std::copysign(1.0f / 512, sweepAngle);
      do {
        stopRad -= delta;
        stopV = {CosSnap(stopRad), SinSnap(stopRad)};
      } while (startV == stopV);
    }
  }
  const PathDirection dir = sweepAngle > 0 ? PathDirection::kCW : PathDirection::kCCW;
  // The sweep is too small to tell its ends apart, or is zero, so only its end point is added. A
  // whole turn may also end here, which is why addArc handles full turns from quarter positions
  // itself.
  if (startV == stopV) {
    const float end = (startAngle + sweepAngle) * kDeg;
    addPt({cx + oval.width() / 2 * std::cos(end), cy + oval.height() / 2 * std::sin(end)});
    return self();
  }
  // Scales the unit circle to the oval's half sizes, then moves it to the centre: for an oval from
  // (0, 0) to (20, 10), (1, 0) lands on (20, 5).
  const M33 user =
      M33::Concat(M33::Translate(cx, cy), M33::Scale(oval.width() / 2, oval.height() / 2));
  Conic conics[5];
  const int count = BuildUnitArc(startV, stopV, dir, user, conics);
  if (count) {
    addPt(conics[0].p[0]);
    for (int i = 0; i < count; ++i) {
      d_.conicTo(conics[i].p[1].x, conics[i].p[1].y, conics[i].p[2].x, conics[i].p[2].y,
                 conics[i].w);
    }
  } else {
    addPt(user.map(stopV.x, stopV.y));
  }
  return self();
}

Path::Ptr PathImpl_Sk::rArcTo(float rx, float ry, float xAxisRotate, ArcSize large,
                              PathDirection sweep, float dx, float dy) {
  Point p;
  d_.lastPt(&p);
  return arcTo(rx, ry, xAxisRotate, large, sweep, p.x + dx, p.y + dy);
}

Path::Ptr PathImpl_Sk::close() {
  d_.close();
  edited();
  return self();
}

Path::Ptr PathImpl_Sk::addRect(const Rect& r, PathDirection dir, unsigned start) {
  edited();
  PointIter it = RectIter(r, dir, start);
  d_.moveTo(it.current().x, it.current().y);
  // Three lines suffice, as the close draws the fourth side.
  for (int i = 0; i < 3; ++i) {
    const Point p = it.next();
    d_.lineTo(p.x, p.y);
  }
  d_.close();
  return self();
}

Path::Ptr PathImpl_Sk::addOval(const Rect& oval, PathDirection dir, unsigned start) {
  // Must be read before the contour is added, since afterwards the path no longer holds only
  // moves.
  const bool wasEmpty = d_.onlyMoves();
  edited();
  PointIter ov = OvalIter(oval, dir, start);
  // The corners serve as conic control points. Going counter-clockwise the walker starts one
  // further on, so its first step still gives the corner between the first two oval points: from
  // the right (1) it starts at corner 2 and steps to the top right corner (1).
  PointIter rc = RectIter(oval, dir, start + (dir == PathDirection::kCW ? 0 : 1));
  d_.moveTo(ov.current().x, ov.current().y);
  for (int i = 0; i < 4; ++i) {
    const Point c = rc.next(), e = ov.next();
    d_.conicTo(c.x, c.y, e.x, e.y, kRoot2Over2);
  }
  d_.close();
  if (wasEmpty) {
    d_.shape = PathData::Shape::kOval;
    d_.shapeRRect.setOval(oval);
  }
  return self();
}

Path::Ptr PathImpl_Sk::addOval(const Rect& oval, PathDirection dir) {
  return addOval(oval, dir, 1);
}

Path::Ptr PathImpl_Sk::addCircle(float x, float y, float radius, PathDirection dir) {
  // A negative or NaN radius adds nothing.
  if (radius >= 0) addOval(Rect{x - radius, y - radius, x + radius, y + radius}, dir);
  return self();
}

Path::Ptr PathImpl_Sk::addArc(const Rect& oval, float startAngle, float sweepAngle) {
  if (oval.isEmpty() || sweepAngle == 0) return self();
  if (sweepAngle >= 360 || sweepAngle <= -360) {
    // A full turn from a quarter position is an oval.
    const float over90 = startAngle / 90.0f;
    const float over90I = std::round(over90);
    if (NearlyEqual(over90 - over90I, 0)) {
      // Angle 0 is the right side, which is oval index 1, so the quarter number is shifted by one.
      // For -180 degrees it is -2, giving -1, which becomes 3, the left side.
      float startIndex = std::fmod(over90I + 1.0f, 4.0f);
      if (startIndex < 0) startIndex += 4;
      return addOval(oval, sweepAngle > 0 ? PathDirection::kCW : PathDirection::kCCW,
                     static_cast<unsigned>(startIndex));
    }
  }
  return arcTo(oval, startAngle, sweepAngle, true);
}

Path::Ptr PathImpl_Sk::addRoundRect(const Rect& r, const float radii[8], PathDirection dir) {
  detail::RRectData rr;
  const Point pts[4] = {
      {radii[0], radii[1]}, {radii[2], radii[3]}, {radii[4], radii[5]}, {radii[6], radii[7]}};
  rr.setRectRadii(r, pts);
  // Both defaults begin on the left edge, at its lower end going clockwise and its upper end going
  // counter-clockwise, so the first segment is the straight left side.
  addRRectData(rr, dir, dir == PathDirection::kCW ? 6 : 7);
  return self();
}

Path::Ptr PathImpl_Sk::addRoundRect(const Rect& r, float rx, float ry, PathDirection dir) {
  if (rx < 0 || ry < 0) return self();
  detail::RRectData rr;
  rr.setRectXY(r, rx, ry);
  addRRectData(rr, dir, dir == PathDirection::kCW ? 6 : 7);
  return self();
}

Path::Ptr PathImpl_Sk::addRRect(const RRect::Ptr& rrect, PathDirection dir, unsigned start) {
  if (auto* r = dynamic_cast<RRectImpl_Sk*>(rrect.get())) addRRectData(r->data(), dir, start);
  return self();
}

Path::Ptr PathImpl_Sk::addRRect(const RRect::Ptr& rrect, PathDirection dir) {
  return addRRect(rrect, dir, dir == PathDirection::kCW ? 6 : 7);
}

void PathImpl_Sk::addRRectData(const detail::RRectData& rr, PathDirection dir, unsigned start) {
  if (rr.type == RRect::kRect || rr.type == RRect::kEmpty) {
    // Maps the eight start positions to four corners: 6 gives 3, the bottom left, and 7 gives 4,
    // which wraps to the top left. Plain rectangles and ovals take their own paths, so they are
    // not recorded as round rectangles.
    addRect(rr.rect, dir, (start + 1) / 2);
    return;
  }
  if (rr.type == RRect::kOval) {
    addOval(rr.rect, dir, start / 2);
    return;
  }
  const bool wasEmpty = d_.onlyMoves();
  edited();
  // An odd start lies just before a corner curve going clockwise, and an even one does so going
  // counter-clockwise.
  const bool startsWithConic = ((start & 1) == 1) == (dir == PathDirection::kCW);
  PointIter it = RRectIter(rr, dir, start);
  PointIter rc = RectIter(rr.rect, dir, start / 2 + (dir == PathDirection::kCW ? 0 : 1));
  d_.moveTo(it.current().x, it.current().y);
  auto conic = [&] {
    const Point c = rc.next(), e = it.next();
    d_.conicTo(c.x, c.y, e.x, e.y, kRoot2Over2);
  };
  auto line = [&] {
    const Point p = it.next();
    d_.lineTo(p.x, p.y);
  };
  if (startsWithConic) {
    // When the contour opens with a curve, its last straight edge is left to the close. In the
    // other order the last conic already ends at the start point.
    for (int i = 0; i < 3; ++i) {
      conic();
      line();
    }
    conic();
  } else {
    for (int i = 0; i < 4; ++i) {
      line();
      conic();
    }
  }
  d_.close();
  if (wasEmpty) {
    d_.shape = PathData::Shape::kRRect;
    d_.shapeRRect = rr;
  }
}

Path::Ptr PathImpl_Sk::addPoly(const Point* pts, int count, bool close) {
  if (count <= 0) return self();
  edited();
  d_.moveTo(pts[0].x, pts[0].y);
  for (int i = 1; i < count; ++i) d_.lineTo(pts[i].x, pts[i].y);
  if (close) d_.close();
  return self();
}

Path::Ptr PathImpl_Sk::addPath(const Ptr& src, const Matrix::Ptr& matrix, AddPathMode mode) {
  auto* s = dynamic_cast<const PathImpl_Sk*>(src.get());
  // Null is returned when the source or matrix cannot be used, whereas an empty source returns
  // this path unchanged.
  if (!s || !matrix) return nullptr;
  if (s->isEmpty()) return self();
  const M33 m = ToM33(*matrix);
  // A path added to itself reads its own data: work on a copy.
  const PathData sd = s->d_;
  edited();
  if (mode == AddPathMode::kAppend && !m.hasPerspective()) {
    // The source's contour start is moved past the points already here, so base must be read
    // before any are added. With 4 points in place, a closed contour that began at 0 is held as -1
    // and becomes -5.
    const int base = countPoints();
    d_.lastMoveToIndex =
        sd.lastMoveToIndex >= 0 ? base + sd.lastMoveToIndex : ~(base + ~sd.lastMoveToIndex);
    d_.verbs.insert(d_.verbs.end(), sd.verbs.begin(), sd.verbs.end());
    for (const Point& p : sd.points) d_.points.push_back(m.map(p.x, p.y));
    d_.weights.insert(d_.weights.end(), sd.weights.begin(), sd.weights.end());
    return self();
  }
  size_t pi = 0, wi = 0;
  bool firstVerb = true;
  for (uint8_t v : sd.verbs) {
    Point mp[3];
    const int n = detail::PointsInVerb(v);
    for (int i = 0; i < n; ++i) mp[i] = m.map(sd.points[pi + i].x, sd.points[pi + i].y);
    switch (v) {
      case kMove_Verb:
        // Extending turns the source's first move into a line from the current end, or drops it
        // when both points match. Later moves still open contours of their own.
        if (firstVerb && mode == AddPathMode::kExtend && !isEmpty()) {
          d_.injectMoveToIfNeeded();
          Point last;
          if (!d_.lastPt(&last) || !(last == mp[0])) d_.lineTo(mp[0].x, mp[0].y);
        } else {
          d_.moveTo(mp[0].x, mp[0].y);
        }
        break;
      case kLine_Verb:
        d_.lineTo(mp[0].x, mp[0].y);
        break;
      case kQuad_Verb:
        d_.quadTo(mp[0].x, mp[0].y, mp[1].x, mp[1].y);
        break;
      case kConic_Verb:
        d_.conicTo(mp[0].x, mp[0].y, mp[1].x, mp[1].y, sd.weights[wi++]);
        break;
      case kCubic_Verb:
        d_.cubicTo(mp[0].x, mp[0].y, mp[1].x, mp[1].y, mp[2].x, mp[2].y);
        break;
      case kClose_Verb:
        d_.close();
        break;
    }
    pi += n;
    firstVerb = false;
  }
  return self();
}

Path::Ptr PathImpl_Sk::addPath(const Ptr& src, AddPathMode mode) {
  return addPath(src, MatrixImpl_Sk::Create(), mode);
}

Path::Ptr PathImpl_Sk::addPath(const Ptr& src, float dx, float dy, AddPathMode mode) {
  return addPath(src, Matrix::MakeTrans(dx, dy), mode);
}

Path::Ptr PathImpl_Sk::reverseAddPath(const Ptr& src) {
  auto* s = dynamic_cast<const PathImpl_Sk*>(src.get());
  if (!s || s->isEmpty()) return nullptr;
  // Works on a copy, so that a path can be added in reverse to itself while its lists grow.
  const PathData sd = s->d_;
  edited();
  int pi = static_cast<int>(sd.points.size());
  int wi = static_cast<int>(sd.weights.size());
  bool needMove = true, needClose = false;
  for (int vi = static_cast<int>(sd.verbs.size()) - 1; vi >= 0; --vi) {
    const uint8_t v = sd.verbs[vi];
    const int n = detail::PointsInVerb(v);
    // Each reversed contour begins at the last point of its source contour. Afterwards pi is the
    // index of the point just used, so the points before it are the ones the next verb needs.
    if (needMove) {
      --pi;
      d_.moveTo(sd.points[pi].x, sd.points[pi].y);
      needMove = false;
    }
    pi -= n;
    const Point* p = sd.points.data() + pi;
    switch (v) {
      case kMove_Verb:
        // A close is met first when walking backwards, so it is held until the contour's move is
        // reached, where the reversed contour ends.
        if (needClose) {
          d_.close();
          needClose = false;
        }
        needMove = true;
        // Leaves pi on the first point of this contour, so the step back for the next move lands
        // on the last point of the contour before it.
        pi += 1;
        break;
      case kLine_Verb:
        d_.lineTo(p[0].x, p[0].y);
        break;
      case kQuad_Verb:
        d_.quadTo(p[1].x, p[1].y, p[0].x, p[0].y);
        break;
      case kConic_Verb:
        d_.conicTo(p[1].x, p[1].y, p[0].x, p[0].y, sd.weights[--wi]);
        break;
      case kCubic_Verb:
        d_.cubicTo(p[2].x, p[2].y, p[1].x, p[1].y, p[0].x, p[0].y);
        break;
      case kClose_Verb:
        needClose = true;
        break;
    }
  }
  return self();
}

void PathImpl_Sk::transformInto(const M33& m, PathData* out) const {
  *out = d_;
  // Out takes the fill type and the other settings along with the mapped points. It may be this
  // path's own data, as when offset gets this path as dst. Callers must drop the bounds of the
  // path that receives it.
  out->mapPoints(m);
  if (d_.shape == PathData::Shape::kNone) return;
  // Scales and translations keep an oval an oval and a round rectangle what it was.
  detail::RRectData mapped;
  // When the shape cannot be mapped the points are still correct; only the record that answers
  // isOval and isRRect is dropped.
  if (m.isScaleTranslate() && d_.shapeRRect.transform(m, &mapped)) {
    out->shapeRRect = mapped;
  } else {
    out->shape = PathData::Shape::kNone;
  }
}

void PathImpl_Sk::offset(float dx, float dy) {
  PathData out;
  transformInto(M33::Translate(dx, dy), &out);
  d_ = std::move(out);
  bounds_valid_ = false;
}

void PathImpl_Sk::offset(float dx, float dy, const Ptr& dst) const {
  auto* t = dynamic_cast<PathImpl_Sk*>(dst.get());
  if (!t) return;
  transformInto(M33::Translate(dx, dy), &t->d_);
  t->bounds_valid_ = false;
}

void PathImpl_Sk::transform(const Matrix::Ptr& matrix, int) {
  if (!matrix) return;
  PathData out;
  transformInto(ToM33(*matrix), &out);
  d_ = std::move(out);
  bounds_valid_ = false;
}

void PathImpl_Sk::transform(const Matrix::Ptr& matrix, const Ptr& dst, int) const {
  auto* t = dynamic_cast<PathImpl_Sk*>(dst.get());
  if (!matrix || !t) return;
  PathData out;
  transformInto(ToM33(*matrix), &out);
  t->d_ = std::move(out);
  t->bounds_valid_ = false;
}

Path::Ptr PathImpl_Sk::makeTransform(const Matrix::Ptr& matrix, int perspectiveClip) const {
  if (!matrix) return nullptr;
  auto p = Create();
  transformInto(ToM33(*matrix), &p->d_);
  return p;
}

Path::Ptr PathImpl_Sk::makeScale(float sx, float sy) const {
  auto m = MatrixImpl_Sk::Create();
  m->setScale(sx, sy);
  return makeTransform(m, 0);
}

bool PathImpl_Sk::getLastPt(Point* out) const { return d_.lastPt(out); }

void PathImpl_Sk::setLastPt(float x, float y) {
  // With no points to change, the call starts a contour at the given place.
  if (d_.points.empty()) {
    d_.moveTo(x, y);
  } else {
    d_.points.back() = {x, y};
  }
  edited();
}

// Collects the kinds of segment present. Moves and closes set no bit, so a path of moves alone
// gives 0.
uint32_t PathImpl_Sk::getSegmentMasks() const {
  uint32_t mask = 0;
  for (uint8_t v : d_.verbs) {
    switch (v) {
      case kLine_Verb:
        mask |= kLine_SegmentMask;
        break;
      case kQuad_Verb:
        mask |= kQuad_SegmentMask;
        break;
      case kConic_Verb:
        mask |= kConic_SegmentMask;
        break;
      case kCubic_Verb:
        mask |= kCubic_SegmentMask;
        break;
      default:
        break;
    }
  }
  return mask;
}

}  // namespace qvr
