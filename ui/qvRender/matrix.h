// A 3x3 transformation matrix with chained setters. Pre operations apply the given
// transform to points first, post operations apply it last. Matrices live in shared
// pointers: a chained setter on a matrix no shared pointer owns throws std::bad_weak_ptr
// after it has made its change.
#pragma once

#include <memory>

#include "ui/qvRender/detail/m33.h"
#include "ui/qvRender/qvr_types.h"

namespace qvr {

class Matrix {
 public:
  using Ptr = std::shared_ptr<Matrix>;
  virtual ~Matrix() = default;

  static Ptr MakeAll(float scaleX, float skewX, float transX, float skewY, float scaleY,
                     float transY, float persp0, float persp1, float persp2);
  static Ptr MakeTrans(float dx, float dy);

  virtual Ptr preTranslate(float dx, float dy) = 0;
  virtual Ptr postTranslate(float dx, float dy) = 0;
  virtual Ptr preScale(float sx, float sy) = 0;
  virtual Ptr preScale(float sx, float sy, float px, float py) = 0;
  virtual Ptr preRotate(float degrees) = 0;
  virtual Ptr preRotate(float degrees, float px, float py) = 0;
  virtual Ptr preSkew(float kx, float ky) = 0;
  virtual Ptr preSkew(float kx, float ky, float px, float py) = 0;
  virtual Ptr preConcat(const Ptr& other) = 0;
  virtual Ptr postScale(float sx, float sy) = 0;
  virtual Ptr postScale(float sx, float sy, float px, float py) = 0;
  virtual Ptr postRotate(float degrees) = 0;
  virtual Ptr postRotate(float degrees, float px, float py) = 0;
  virtual Ptr postSkew(float kx, float ky) = 0;
  virtual Ptr postSkew(float kx, float ky, float px, float py) = 0;
  virtual Ptr postConcat(const Ptr& other) = 0;
  virtual Ptr setScale(float sx, float sy) = 0;
  virtual Ptr setTranslate(const Point& p) = 0;
  virtual Ptr setTranslate(float dx, float dy) = 0;
  virtual Ptr setRotate(float degrees) = 0;
  virtual Ptr setRotate(float degrees, float px, float py) = 0;
  virtual Ptr setAll(float scaleX, float skewX, float transX, float skewY, float scaleY,
                     float transY, float persp0, float persp1, float persp2) = 0;
  virtual void get9(float* out) const = 0;
  virtual float getScaleX() const = 0;
  virtual float getScaleY() const = 0;
  virtual float getSkewY() const = 0;
  virtual float getSkewX() const = 0;
  virtual float getTranslateX() const = 0;
  virtual float getTranslateY() const = 0;
  virtual float getPerspX() const = 0;
  virtual float getPerspY() const = 0;
  // Writable element 0 to 8 in the order of setAll.
  virtual float& operator[](int index) = 0;
  // False for a null target or a singular matrix; the target is then unchanged.
  virtual bool invert(Matrix* target) const = 0;
  // Stores the bounding box of the mapped corners; true when rectangles stay rectangles.
  virtual bool mapRect(Rect* out, const Rect& src, int perspectiveClip) const = 0;
  virtual void mapXY(float x, float y, Point* out) const = 0;
  virtual void mapPoints(Point* dst, const Point* src, int count) const = 0;
};

class MatrixImpl_Sk : public Matrix {
 public:
  // Owned by a shared pointer from birth, which sets the weak self reference.
  static std::shared_ptr<MatrixImpl_Sk> Create(const detail::M33& m = {});

  Ptr preTranslate(float dx, float dy) override;
  Ptr postTranslate(float dx, float dy) override;
  Ptr preScale(float sx, float sy) override;
  Ptr preScale(float sx, float sy, float px, float py) override;
  Ptr preRotate(float degrees) override;
  Ptr preRotate(float degrees, float px, float py) override;
  Ptr preSkew(float kx, float ky) override;
  Ptr preSkew(float kx, float ky, float px, float py) override;
  Ptr preConcat(const Ptr& other) override;
  Ptr postScale(float sx, float sy) override;
  Ptr postScale(float sx, float sy, float px, float py) override;
  Ptr postRotate(float degrees) override;
  Ptr postRotate(float degrees, float px, float py) override;
  Ptr postSkew(float kx, float ky) override;
  Ptr postSkew(float kx, float ky, float px, float py) override;
  Ptr postConcat(const Ptr& other) override;
  Ptr setScale(float sx, float sy) override;
  Ptr setTranslate(const Point& p) override;
  Ptr setTranslate(float dx, float dy) override;
  Ptr setRotate(float degrees) override;
  Ptr setRotate(float degrees, float px, float py) override;
  Ptr setAll(float scaleX, float skewX, float transX, float skewY, float scaleY, float transY,
             float persp0, float persp1, float persp2) override;
  void get9(float* out) const override;
  float getScaleX() const override { return m_.m[detail::M33::kScaleX]; }
  float getScaleY() const override { return m_.m[detail::M33::kScaleY]; }
  float getSkewY() const override { return m_.m[detail::M33::kSkewY]; }
  float getSkewX() const override { return m_.m[detail::M33::kSkewX]; }
  float getTranslateX() const override { return m_.m[detail::M33::kTransX]; }
  float getTranslateY() const override { return m_.m[detail::M33::kTransY]; }
  float getPerspX() const override { return m_.m[detail::M33::kPersp0]; }
  float getPerspY() const override { return m_.m[detail::M33::kPersp1]; }
  float& operator[](int index) override { return m_.m[index]; }
  bool invert(Matrix* target) const override;
  bool mapRect(Rect* out, const Rect& src, int perspectiveClip) const override;
  void mapXY(float x, float y, Point* out) const override;
  void mapPoints(Point* dst, const Point* src, int count) const override;

  const detail::M33& m33() const { return m_; }
  void setM33(const detail::M33& m) { m_ = m; }

 private:
  MatrixImpl_Sk() = default;
  Ptr self();
  Ptr pre(const detail::M33& t);
  Ptr post(const detail::M33& t);

  std::weak_ptr<MatrixImpl_Sk> weak_self_;
  detail::M33 m_;
};

// The maths of any matrix object (identity for an empty pointer).
detail::M33 ToM33(const Matrix& m);

}  // namespace qvr
