// A vector path: contours of lines, quadratic, conic and cubic curves with a fill type.
// Paths live in shared pointers from birth (Path::Make); chained operations on a path no
// shared pointer owns throw std::bad_weak_ptr after their change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/qvRender/matrix.h"
#include "ui/qvRender/qvr_types.h"
#include "ui/qvRender/rrect.h"

namespace qvr {

// Winding fills where the signed count of crossings is non-zero, even-odd where the count is odd;
// the inverse kinds fill the rest of the plane instead. For two nested squares drawn in the same
// direction the inner area counts 2, so winding fills it and even-odd leaves a hole.
enum class PathFillType : int32_t { kWinding, kEvenOdd, kInverseWinding, kInverseEvenOdd };
enum class PathDirection : int32_t { kCW, kCCW };
// Two points and a pair of radii are in general joined by four candidate arcs. This picks the ones
// over or under half a turn, and the PathDirection passed beside it settles which of the remaining
// two is meant.
enum class ArcSize : int32_t { kSmall, kLarge };
enum class AddPathMode : int32_t { kAppend, kExtend };
// Stored as one byte per verb in PathData::verbs, which is why the underlying type matches the
// buffer of getVerbs. The numbering also fixes the bits of PathSegmentMask below, so the two
// enumerations have to change together.
enum PathVerb : uint8_t {
  kMove_Verb,
  kLine_Verb,
  kQuad_Verb,
  kConic_Verb,
  kCubic_Verb,
  kClose_Verb
};
// One bit for each verb that draws, so that several kinds fit in one value; move and close have
// none. The bit is 1 << (verb - 1): kCubic_Verb is 4 and gives 8.
enum PathSegmentMask : uint32_t {
  kLine_SegmentMask = 1,
  kQuad_SegmentMask = 2,
  kConic_SegmentMask = 4,
  kCubic_SegmentMask = 8
};

// The interface callers hold through Path::Ptr. Methods that add geometry return a Ptr so that
// calls can be chained, while those returning void, such as reset, offset and transform, end a
// chain.
class Path {
 public:
  using Ptr = std::shared_ptr<Path>;
  virtual ~Path() = default;

  // A new empty path with fill type winding.
  static Ptr Make();

  virtual bool equals(const Ptr& other) const = 0;
  virtual PathFillType getFillType() const = 0;
  virtual void setFillType(PathFillType ft) = 0;
  virtual bool isOval(Rect* bounds) const = 0;
  virtual bool isRRect(const RRect::Ptr& rrect) const = 0;
  virtual void reset() = 0;
  virtual void rewind() = 0;
  virtual bool isEmpty() const = 0;
  virtual bool isLastContourClosed() const = 0;
  virtual void setIsVolatile(bool isVolatile) = 0;
  // The bound in the parameter is not enforced by the language, since an array parameter is just a
  // pointer. The caller has to supply room for two points.
  virtual bool isLine(Point line[2]) const = 0;
  virtual int countPoints() const = 0;
  virtual Point getPoint(int index) const = 0;
  virtual int getPoints(Point* points, int max) const = 0;
  virtual int countVerbs() const = 0;
  virtual int getVerbs(uint8_t* verbs, int max) const = 0;
  virtual size_t approximateBytesUsed() const = 0;
  // Gives a reference, not a value as computeTightBounds does. Copy the Rect if it must outlast
  // the path or be compared with the bounds after an edit.
  virtual const Rect& getBounds() const = 0;
  virtual Rect computeTightBounds() const = 0;
  virtual Ptr moveTo(const Point& p) = 0;
  virtual Ptr moveTo(float x, float y) = 0;
  virtual Ptr rMoveTo(float dx, float dy) = 0;
  virtual Ptr lineTo(const Point& p) = 0;
  virtual Ptr lineTo(float x, float y) = 0;
  virtual Ptr rLineTo(float dx, float dy) = 0;
  virtual Ptr quadTo(const Point& p1, const Point& p2) = 0;
  virtual Ptr quadTo(float x1, float y1, float x2, float y2) = 0;
  virtual Ptr rQuadTo(float dx1, float dy1, float dx2, float dy2) = 0;
  // The weight w bends the curve: 1 gives the same parabola as quadTo with these points, smaller
  // positive values an arc of an ellipse, larger ones a hyperbola. A quarter circle needs the
  // control point at the corner where the end tangents meet and w = sqrt(2)/2, about 0.7071.
  virtual Ptr conicTo(float x1, float y1, float x2, float y2, float w) = 0;
  virtual Ptr rConicTo(float dx1, float dy1, float dx2, float dy2, float w) = 0;
  virtual Ptr cubicTo(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
  virtual Ptr rCubicTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) = 0;
  virtual Ptr arcTo(Point radii, float xAxisRotate, ArcSize large, PathDirection sweep,
                    Point end) = 0;
  virtual Ptr arcTo(float rx, float ry, float xAxisRotate, ArcSize large, PathDirection sweep,
                    float x, float y) = 0;
  // The arcTo overloads differ only in their argument lists, so check the count and types when
  // editing a call: five floats select this form with two points and a radius, while a leading
  // Rect selects the one with angles.
  virtual Ptr arcTo(float x1, float y1, float x2, float y2, float radius) = 0;
  virtual Ptr arcTo(const Rect& oval, float startAngle, float sweepAngle, bool forceMoveTo) = 0;
  virtual Ptr rArcTo(float rx, float ry, float xAxisRotate, ArcSize large, PathDirection sweep,
                     float dx, float dy) = 0;
  virtual Ptr close() = 0;
  virtual Ptr addRect(const Rect& r, PathDirection dir, unsigned start) = 0;
  virtual Ptr addOval(const Rect& oval, PathDirection dir, unsigned start) = 0;
  virtual Ptr addOval(const Rect& oval, PathDirection dir) = 0;
  virtual Ptr addCircle(float x, float y, float radius, PathDirection dir) = 0;
  virtual Ptr addArc(const Rect& oval, float startAngle, float sweepAngle) = 0;
  // As with isLine, the bound is not checked: an array shorter than eight floats compiles. Eight
  // values are an x and a y radius for four corners.
  virtual Ptr addRoundRect(const Rect& r, const float radii[8], PathDirection dir) = 0;
  virtual Ptr addRoundRect(const Rect& r, float rx, float ry, PathDirection dir) = 0;
  virtual Ptr addRRect(const RRect::Ptr& rrect, PathDirection dir, unsigned start) = 0;
  virtual Ptr addRRect(const RRect::Ptr& rrect, PathDirection dir) = 0;
  virtual Ptr addPoly(const Point* pts, int count, bool close) = 0;
  virtual Ptr addPath(const Ptr& src, const Matrix::Ptr& matrix, AddPathMode mode) = 0;
  virtual Ptr addPath(const Ptr& src, AddPathMode mode) = 0;
  virtual Ptr addPath(const Ptr& src, float dx, float dy, AddPathMode mode) = 0;
  virtual Ptr reverseAddPath(const Ptr& src) = 0;
  virtual void offset(float dx, float dy) = 0;
  // The const overloads taking dst need an existing path there: a const Ptr& lets the method
  // change the path pointed to, but not make the caller's pointer refer to a new one.
  // makeTransform and makeScale return a pointer instead.
  virtual void offset(float dx, float dy, const Ptr& dst) const = 0;
  virtual void transform(const Matrix::Ptr& matrix, int perspectiveClip) = 0;
  virtual void transform(const Matrix::Ptr& matrix, const Ptr& dst, int perspectiveClip) const = 0;
  virtual Ptr makeTransform(const Matrix::Ptr& matrix, int perspectiveClip) const = 0;
  virtual Ptr makeScale(float sx, float sy) const = 0;
  virtual bool getLastPt(Point* out) const = 0;
  virtual void setLastPt(float x, float y) = 0;
  virtual uint32_t getSegmentMasks() const = 0;
};

namespace detail {

// The path's data model; the path object wraps one of these.
struct PathData {
  // Verbs, points and weights are three streams read side by side. A reader steps through the
  // points by PointsInVerb and takes one weight per conic. Move, line, conic, close is 4 verbs, 1
  // + 1 + 2 + 0 = 4 points and 1 weight; adding to one stream without the others shifts everything
  // after it.
  std::vector<uint8_t> verbs;
  std::vector<Point> points;
  std::vector<float> weights;
  PathFillType fillType = PathFillType::kWinding;
  // Index of the last contour's move point; negative (its complement) once closed.
  int lastMoveToIndex = ~0;
  // What a single addOval or addRRect on an empty path made, until the next change.
  enum class Shape { kNone, kOval, kRRect } shape = Shape::kNone;
  // Belongs to shape and says nothing about the path while that is kNone. Code that alters verbs
  // or points directly must also drop shape, or the path would still pass for the old oval or
  // rounded rectangle.
  RRectData shapeRRect;
  bool isVolatile = false;

  // Compares what is drawn and leaves out the bookkeeping: shape, lastMoveToIndex and isVolatile.
  // An oval made by addOval therefore equals the same curves added one at a time, though just one
  // of them carries a shape.
  bool operator==(const PathData& o) const {
    return fillType == o.fillType && verbs == o.verbs && points == o.points && weights == o.weights;
  }
  bool onlyMoves() const;
  // Concerns drawing while no contour is open, which a negative lastMoveToIndex marks. The initial
  // ~0 is -1, so a new path looks like a closed one. Complementing again recovers the index: -5
  // stands for a closed contour whose move point is at index 4.
  void injectMoveToIfNeeded();
  void moveTo(float x, float y);
  void lineTo(float x, float y);
  void quadTo(float x1, float y1, float x2, float y2);
  void conicTo(float x1, float y1, float x2, float y2, float w);
  void cubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
  void close();
  bool lastPt(Point* out) const;
  void mapPoints(const M33& m);
};

// Points a verb consumes after the contour's current point (a move takes its own one).
int PointsInVerb(uint8_t verb);

}  // namespace detail

// Adds two things to the PathData it wraps: a weak pointer to itself, from which chained calls get
// their return value, and a cache of the bounds. To duplicate a path copy d_, not the whole
// object, because weak_self_ must keep naming the object it sits in.
class PathImpl_Sk : public Path {
 public:
  static std::shared_ptr<PathImpl_Sk> Create();

  bool equals(const Ptr& other) const override;
  PathFillType getFillType() const override { return d_.fillType; }
  void setFillType(PathFillType ft) override;
  bool isOval(Rect* bounds) const override;
  bool isRRect(const RRect::Ptr& rrect) const override;
  void reset() override;
  void rewind() override;
  // Looks at the verbs, not at the area: a path holding a single move already counts as non-empty.
  bool isEmpty() const override { return d_.verbs.empty(); }
  bool isLastContourClosed() const override;
  // Writes the flag without going through edited(), as neither the cached bounds nor the recorded
  // shape depends on it.
  void setIsVolatile(bool isVolatile) override { d_.isVolatile = isVolatile; }
  bool isLine(Point line[2]) const override;
  int countPoints() const override { return static_cast<int>(d_.points.size()); }
  Point getPoint(int index) const override;
  int getPoints(Point* points, int max) const override;
  int countVerbs() const override { return static_cast<int>(d_.verbs.size()); }
  int getVerbs(uint8_t* verbs, int max) const override;
  size_t approximateBytesUsed() const override;
  const Rect& getBounds() const override;
  Rect computeTightBounds() const override;
  Ptr moveTo(const Point& p) override;
  Ptr moveTo(float x, float y) override;
  Ptr rMoveTo(float dx, float dy) override;
  Ptr lineTo(const Point& p) override;
  Ptr lineTo(float x, float y) override;
  Ptr rLineTo(float dx, float dy) override;
  Ptr quadTo(const Point& p1, const Point& p2) override;
  Ptr quadTo(float x1, float y1, float x2, float y2) override;
  Ptr rQuadTo(float dx1, float dy1, float dx2, float dy2) override;
  Ptr conicTo(float x1, float y1, float x2, float y2, float w) override;
  Ptr rConicTo(float dx1, float dy1, float dx2, float dy2, float w) override;
  Ptr cubicTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
  Ptr rCubicTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) override;
  Ptr arcTo(Point radii, float xAxisRotate, ArcSize large, PathDirection sweep, Point end) override;
  Ptr arcTo(float rx, float ry, float xAxisRotate, ArcSize large, PathDirection sweep, float x,
            float y) override;
  Ptr arcTo(float x1, float y1, float x2, float y2, float radius) override;
  Ptr arcTo(const Rect& oval, float startAngle, float sweepAngle, bool forceMoveTo) override;
  Ptr rArcTo(float rx, float ry, float xAxisRotate, ArcSize large, PathDirection sweep, float dx,
             float dy) override;
  Ptr close() override;
  Ptr addRect(const Rect& r, PathDirection dir, unsigned start) override;
  Ptr addOval(const Rect& oval, PathDirection dir, unsigned start) override;
  Ptr addOval(const Rect& oval, PathDirection dir) override;
  Ptr addCircle(float x, float y, float radius, PathDirection dir) override;
  Ptr addArc(const Rect& oval, float startAngle, float sweepAngle) override;
  Ptr addRoundRect(const Rect& r, const float radii[8], PathDirection dir) override;
  Ptr addRoundRect(const Rect& r, float rx, float ry, PathDirection dir) override;
  Ptr addRRect(const RRect::Ptr& rrect, PathDirection dir, unsigned start) override;
  Ptr addRRect(const RRect::Ptr& rrect, PathDirection dir) override;
  Ptr addPoly(const Point* pts, int count, bool close) override;
  Ptr addPath(const Ptr& src, const Matrix::Ptr& matrix, AddPathMode mode) override;
  Ptr addPath(const Ptr& src, AddPathMode mode) override;
  Ptr addPath(const Ptr& src, float dx, float dy, AddPathMode mode) override;
  Ptr reverseAddPath(const Ptr& src) override;
  void offset(float dx, float dy) override;
  void offset(float dx, float dy, const Ptr& dst) const override;
  void transform(const Matrix::Ptr& matrix, int perspectiveClip) override;
  void transform(const Matrix::Ptr& matrix, const Ptr& dst, int perspectiveClip) const override;
  Ptr makeTransform(const Matrix::Ptr& matrix, int perspectiveClip) const override;
  Ptr makeScale(float sx, float sy) const override;
  bool getLastPt(Point* out) const override;
  void setLastPt(float x, float y) override;
  uint32_t getSegmentMasks() const override;

  // Read access to the streams without copying them. Iterators and element pointers taken from the
  // vectors can dangle after the next edit, which may reallocate them.
  const detail::PathData& data() const { return d_; }

 private:
  // Private, so std::make_shared cannot build this class; Create has to construct the object
  // itself and then hand its owner to weak_self_.
  PathImpl_Sk() = default;
  // Building a shared_ptr from an expired weak_ptr is what throws std::bad_weak_ptr;
  // weak_ptr::lock() would yield null instead. Methods that chain call this last, so the edit is
  // already in place when it throws.
  Ptr self();
  // A change to d_ makes two derived values stale, the cached bounds and the recorded shape. A new
  // editing method has to see to both.
  void edited();
  void addRRectData(const detail::RRectData& rr, PathDirection dir, unsigned start);
  void transformInto(const detail::M33& m, detail::PathData* out) const;

  // Weak on purpose: a shared pointer to itself would hold the count above zero and the path would
  // never be freed.
  std::weak_ptr<PathImpl_Sk> weak_self_;
  detail::PathData d_;
  // Mutable so that the const getBounds can fill it on demand. The value means something only
  // while bounds_valid_ is true; the initial zeros are not a real result.
  mutable Rect bounds_;
  mutable bool bounds_valid_ = false;
};

}  // namespace qvr
