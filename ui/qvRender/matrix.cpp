/*
 * Implements the chained matrix: the setters build an M33, replace or multiply the stored one and
 * return a shared pointer to the same object, so a chain edits in place and makes no copies. The
 * pre and post families differ in the side on which the new transform is multiplied. The factories
 * go through Create, which sets the weak self reference that chaining needs.
 */
#include "ui/qvRender/matrix.h"

namespace qvr {

using detail::M33;

// The constructor is private, so std::make_shared can't reach it. The self reference is weak
// because a shared one would keep the object alive forever.
std::shared_ptr<MatrixImpl_Sk> MatrixImpl_Sk::Create(const M33& m) {
  std::shared_ptr<MatrixImpl_Sk> p(new MatrixImpl_Sk());
  p->weak_self_ = p;
  p->m_ = m;
  return p;
}

Matrix::Ptr Matrix::MakeAll(float scaleX, float skewX, float transX, float skewY, float scaleY,
                            float transY, float persp0, float persp1, float persp2) {
  Ptr m = MatrixImpl_Sk::Create();
  m->setAll(scaleX, skewX, transX, skewY, scaleY, transY, persp0, persp1, persp2);
  return m;
}

Matrix::Ptr Matrix::MakeTrans(float dx, float dy) {
  Ptr m = MatrixImpl_Sk::Create();
  m->setTranslate(dx, dy);
  return m;
}

M33 ToM33(const Matrix& m) {
  M33 r;
  m.get9(r.m);
  return r;
}

Matrix::Ptr MatrixImpl_Sk::self() { return Ptr(weak_self_); }

// Multiplying on the right makes t act before the current matrix: on a translation by (10, 0), a
// pre scale by 2 maps (1, 1) to (12, 2).
Matrix::Ptr MatrixImpl_Sk::pre(const M33& t) {
  m_ = M33::Concat(m_, t);
  return self();
}

// Multiplying on the left makes t act last: the same scale applied here maps (1, 1) to ((1 + 10) *
// 2, 2) = (22, 2).
Matrix::Ptr MatrixImpl_Sk::post(const M33& t) {
  m_ = M33::Concat(t, m_);
  return self();
}

Matrix::Ptr MatrixImpl_Sk::preTranslate(float dx, float dy) { return pre(M33::Translate(dx, dy)); }
Matrix::Ptr MatrixImpl_Sk::postTranslate(float dx, float dy) {
  return post(M33::Translate(dx, dy));
}
Matrix::Ptr MatrixImpl_Sk::preScale(float sx, float sy) {
  if (sx == 1 && sy == 1) return self();
  return pre(M33::Scale(sx, sy));
}
Matrix::Ptr MatrixImpl_Sk::preScale(float sx, float sy, float px, float py) {
  return pre(M33::Scale(sx, sy, px, py));
}
Matrix::Ptr MatrixImpl_Sk::preRotate(float degrees) { return pre(M33::Rotate(degrees)); }
Matrix::Ptr MatrixImpl_Sk::preRotate(float degrees, float px, float py) {
  return pre(M33::Rotate(degrees, px, py));
}
Matrix::Ptr MatrixImpl_Sk::preSkew(float kx, float ky) { return pre(M33::Skew(kx, ky)); }
Matrix::Ptr MatrixImpl_Sk::preSkew(float kx, float ky, float px, float py) {
  return pre(M33::Skew(kx, ky, px, py));
}
// ToM33 copies the nine values before m_ changes, so a matrix can be concatenated with itself. An
// empty pointer counts as identity.
Matrix::Ptr MatrixImpl_Sk::preConcat(const Ptr& other) {
  if (!other) return self();
  return pre(ToM33(*other));
}
Matrix::Ptr MatrixImpl_Sk::postScale(float sx, float sy) { return post(M33::Scale(sx, sy)); }
Matrix::Ptr MatrixImpl_Sk::postScale(float sx, float sy, float px, float py) {
  return post(M33::Scale(sx, sy, px, py));
}
Matrix::Ptr MatrixImpl_Sk::postRotate(float degrees) { return post(M33::Rotate(degrees)); }
Matrix::Ptr MatrixImpl_Sk::postRotate(float degrees, float px, float py) {
  return post(M33::Rotate(degrees, px, py));
}
Matrix::Ptr MatrixImpl_Sk::postSkew(float kx, float ky) { return post(M33::Skew(kx, ky)); }
Matrix::Ptr MatrixImpl_Sk::postSkew(float kx, float ky, float px, float py) {
  return post(M33::Skew(kx, ky, px, py));
}
Matrix::Ptr MatrixImpl_Sk::postConcat(const Ptr& other) {
  if (!other) return self();
  return post(ToM33(*other));
}
Matrix::Ptr MatrixImpl_Sk::setScale(float sx, float sy) {
  m_ = M33::Scale(sx, sy);
  return self();
}
Matrix::Ptr MatrixImpl_Sk::setTranslate(const Point& p) { return setTranslate(p.x, p.y); }
Matrix::Ptr MatrixImpl_Sk::setTranslate(float dx, float dy) {
  m_ = M33::Translate(dx, dy);
  return self();
}
Matrix::Ptr MatrixImpl_Sk::setRotate(float degrees) {
  m_ = M33::Rotate(degrees);
  return self();
}
Matrix::Ptr MatrixImpl_Sk::setRotate(float degrees, float px, float py) {
  m_ = M33::Rotate(degrees, px, py);
  return self();
}
Matrix::Ptr MatrixImpl_Sk::setAll(float scaleX, float skewX, float transX, float skewY,
                                  float scaleY, float transY, float persp0, float persp1,
                                  float persp2) {
  m_ = M33{{scaleX, skewX, transX, skewY, scaleY, transY, persp0, persp1, persp2}};
  return self();
}

void MatrixImpl_Sk::get9(float* out) const {
  for (int i = 0; i < 9; ++i) out[i] = m_.m[i];
}

// The inverse is finished in a local first, so the target may be this matrix itself.
bool MatrixImpl_Sk::invert(Matrix* target) const {
  if (!target) return false;
  M33 inv;
  if (!m_.invert(&inv)) return false;
  // Element writes, so a target that no shared pointer owns is fine too.
  for (int i = 0; i < 9; ++i) (*target)[i] = inv.m[i];
  return true;
}

// The unnamed perspective clip argument has no effect. The box is stored even when the result is
// false: a 45 degree rotation turns a unit square into a box about 1.41 wide.
bool MatrixImpl_Sk::mapRect(Rect* out, const Rect& src, int) const {
  *out = m_.mapRect(src);
  return m_.rectStaysRect();
}

void MatrixImpl_Sk::mapXY(float x, float y, Point* out) const { *out = m_.map(x, y); }

// dst may equal src, as each point is read before its own slot is written. A dst that starts
// partway into src would overwrite points not yet read.
void MatrixImpl_Sk::mapPoints(Point* dst, const Point* src, int count) const {
  for (int i = 0; i < count; ++i) dst[i] = m_.map(src[i].x, src[i].y);
}

}  // namespace qvr
