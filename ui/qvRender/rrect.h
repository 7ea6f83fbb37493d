// A rectangle with an elliptical radius pair per corner (upper-left, upper-right,
// lower-right, lower-left). Types: 0 empty, 1 rectangle, 2 oval, 3 simple (all corners
// equal), 4 nine-patch (radii aligned per side), 5 complex.
#pragma once

#include <cstddef>
#include <memory>

#include "ui/qvRender/matrix.h"
#include "ui/qvRender/qvr_types.h"

namespace qvr {

// The interface that callers hold through shared pointers. RRectImpl_Sk implements it by keeping
// one detail::RRectData, with the bounds, radii and type, and passing calls on to it.
class RRect {
 public:
  using Ptr = std::shared_ptr<RRect>;
  enum Type { kEmpty = 0, kRect = 1, kOval = 2, kSimple = 3, kNinePatch = 4, kComplex = 5 };
  // Four floats of bounds and eight of radii: 12 x 4 bytes = 48.
  static constexpr size_t kSizeInMemory = 48;

  virtual ~RRect() = default;

  static Ptr MakeRectXY(const Rect& rect, float rx, float ry);
  static Ptr MakeRectXY(const RECT& rect, float rx, float ry);

  virtual int getType() const = 0;
  virtual float width() const = 0;
  virtual float height() const = 0;
  // The implementation returns the upper-left pair whatever the type, so the result stands for all
  // four corners only when they are equal; check getType first.
  virtual Point getSimpleRadii() const = 0;
  virtual void setEmpty() = 0;
  virtual void setRect(const Rect& r) = 0;
  virtual void setOval(const Rect& r) = 0;
  virtual void setRectXY(const Rect& r, float rx, float ry) = 0;
  virtual void setNinePatch(const Rect& r, float left, float top, float right, float bottom) = 0;
  // The 4 is not enforced, since the parameter is a plain pointer: the caller must pass four
  // pairs, in the corner order given above.
  virtual void setRectRadii(const Rect& r, const Point radii[4]) = 0;
  // In the implementation this and getBounds return a reference to the same member, so it shows
  // later changes and must not outlive the object.
  virtual const Rect& rect() const = 0;
  virtual Point radii(int corner) const = 0;
  virtual const Rect& getBounds() const = 0;
  virtual void offset(float dx, float dy) = 0;
  virtual bool contains(const Rect& r) const = 0;
  virtual bool isValid() const = 0;
  // Bounds then the eight radii, as 32-bit floats; returns 48.
  virtual size_t writeToMemory(void* buffer) const = 0;
  // 0 (and no change) when length is below 48.
  virtual size_t readFromMemory(const void* buffer, size_t length) = 0;
  // False when either pointer is empty or the matrix does more than scale, translate and
  // turn by quarter turns.
  virtual bool transform(const Matrix::Ptr& matrix, const Ptr& dst) const = 0;
  virtual void dump(bool asHex) const = 0;
};

namespace detail {

// The rounded rectangle's maths, a plain value.
struct RRectData {
  Rect rect;
  Point radii[4];
  // Stored, not worked out on reading: getType returns it as it stands, so code that changes rect
  // or radii must keep it in step.
  int type = RRect::kEmpty;

  // Assigning a fresh value resets bounds, radii and type together, so no old radius stays behind.
  void setEmpty() { *this = RRectData(); }
  void setRect(const Rect& r);
  void setOval(const Rect& r);
  void setRectXY(const Rect& r, float rx, float ry);
  // rr is the right-hand radius, because r already names the rectangle.
  void setNinePatch(const Rect& r, float l, float t, float rr, float b);
  void setRectRadii(const Rect& r, const Point in[4]);
  bool contains(const Rect& r) const;
  bool isValid() const;
  bool transform(const M33& m, RRectData* dst) const;

 private:
  bool initializeRect(const Rect& r);
  bool scaleRadii();
  void computeType();
  bool checkCorner(float x, float y) const;
};

}  // namespace detail

class RRectImpl_Sk : public RRect {
 public:
  int getType() const override { return d_.type; }
  float width() const override { return d_.rect.width(); }
  float height() const override { return d_.rect.height(); }
  Point getSimpleRadii() const override { return d_.radii[0]; }
  void setEmpty() override { d_.setEmpty(); }
  void setRect(const Rect& r) override { d_.setRect(r); }
  void setOval(const Rect& r) override { d_.setOval(r); }
  void setRectXY(const Rect& r, float rx, float ry) override { d_.setRectXY(r, rx, ry); }
  void setNinePatch(const Rect& r, float left, float top, float right, float bottom) override {
    d_.setNinePatch(r, left, top, right, bottom);
  }
  void setRectRadii(const Rect& r, const Point radii[4]) override { d_.setRectRadii(r, radii); }
  const Rect& rect() const override { return d_.rect; }
  // The mask keeps the index within the four entries: 4 gives corner 0 again and -1 gives corner
  // 3.
  Point radii(int corner) const override { return d_.radii[corner & 3]; }
  const Rect& getBounds() const override { return d_.rect; }
  void offset(float dx, float dy) override;
  bool contains(const Rect& r) const override { return d_.contains(r); }
  bool isValid() const override { return d_.isValid(); }
  size_t writeToMemory(void* buffer) const override;
  size_t readFromMemory(const void* buffer, size_t length) override;
  bool transform(const Matrix::Ptr& matrix, const Ptr& dst) const override;
  void dump(bool asHex) const override;

  const detail::RRectData& data() const { return d_; }
  // Copies the value whole, its type included, and recomputes nothing, so d must already be
  // consistent.
  void setData(const detail::RRectData& d) { d_ = d; }

 private:
  detail::RRectData d_;
};

}  // namespace qvr
