/*
 * Checks the matrix and region types through small hand-computable cases. Matrix tests map a point
 * or rectangle and compare the outcome, which makes the order of combined steps visible. Region
 * tests combine rectangles, then look at bounds and single points, with attention to empty input
 * and coordinates near the integer limits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "ui/qvRender/matrix.h"
#include "ui/qvRender/region.h"

namespace qvr {
namespace {

Point Map(const Matrix::Ptr& m, float x, float y) {
  Point p;
  m->mapXY(x, y, &p);
  return p;
}

TEST(Matrix, MakeAllMapsAndKeepsTheNineValues) {
  auto m = Matrix::MakeAll(2, 0, 10, 0, 2, 20, 0, 0, 1);
  EXPECT_EQ(Map(m, 1, 1), (Point{12, 22}));
  float v[9];
  m->get9(v);
  const float want[9] = {2, 0, 10, 0, 2, 20, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], want[i]) << i;
  EXPECT_EQ(Map(Matrix::MakeTrans(3, 4), 1, 1), (Point{4, 5}));
}

// A pre step acts on the point before the steps already there, a post step after them. So a and b
// both scale 1 to 2 and then add 5, giving 7, while c adds 5 first and scales 6 to 12.
TEST(Matrix, PreAndPostOrder) {
  auto a = Matrix::MakeTrans(0, 0);
  a->preTranslate(5, 0)->preScale(2, 2);
  EXPECT_EQ(Map(a, 1, 0), (Point{7, 0}));
  auto b = Matrix::MakeTrans(0, 0);
  b->preScale(2, 2)->postTranslate(5, 0);
  EXPECT_EQ(Map(b, 1, 0), (Point{7, 0}));
  auto c = Matrix::MakeTrans(0, 0);
  c->preScale(2, 2)->preTranslate(5, 0);
  EXPECT_EQ(Map(c, 1, 0), (Point{12, 0}));
  // Chained setters hand back the same object.
  EXPECT_EQ(c->postRotate(90).get(), c.get());
}

TEST(Matrix, QuarterTurnsAreExactAndPivotsApply) {
  auto m = Matrix::MakeTrans(0, 0);
  m->setRotate(90);
  // Compared with exactly 0, since a plain cosine of 90 degrees in floating point leaves a tiny
  // remainder.
  EXPECT_EQ(m->getScaleX(), 0);
  EXPECT_EQ(Map(m, 1, 0), (Point{0, 1}));
  m->setRotate(180, 10, 10);
  EXPECT_EQ(Map(m, 0, 0), (Point{20, 20}));
  m->setScale(1, 1)->preScale(3, 3, 10, 10);
  // The pivot is the one point that scaling about it leaves in place.
  EXPECT_EQ(Map(m, 10, 10), (Point{10, 10}));
  m->setScale(1, 1)->preSkew(1, 0);
  // The skew adds y to x: 0 + 1 * 2 = 2.
  EXPECT_EQ(Map(m, 0, 2), (Point{2, 2}));
}

TEST(Matrix, InvertSingularLeavesTargetAlone) {
  auto target = Matrix::MakeTrans(7, 8);
  // The zero x scale makes the determinant 0. The target must keep its old translation of 7, so
  // callers can go on using it after a failure.
  EXPECT_FALSE(Matrix::MakeAll(0, 0, 0, 0, 1, 0, 0, 0, 1)->invert(target.get()));
  EXPECT_EQ(target->getTranslateX(), 7);
  EXPECT_FALSE(Matrix::MakeTrans(1, 1)->invert(nullptr));
  EXPECT_TRUE(Matrix::MakeTrans(0, 0)->invert(target.get()));
  float v[9];
  target->get9(v);
  const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], id[i]);
  auto s = Matrix::MakeAll(2, 0, 4, 0, 4, 8, 0, 0, 1);
  ASSERT_TRUE(s->invert(target.get()));
  // The matrix takes (1, 1) to (2 + 4, 4 + 8) = (6, 12), and the inverse must lead back.
  EXPECT_EQ(Map(target, 6, 12), (Point{1, 1}));
}

TEST(Matrix, MapRectTellsWhetherRectanglesStay) {
  auto m = Matrix::MakeTrans(0, 0);
  m->setRotate(45);
  Rect out;
  // False means the result is no longer an upright rectangle, but out still receives the bounds of
  // the turned corners: (10, 10) goes to about (0, 14.14).
  EXPECT_FALSE(m->mapRect(&out, Rect{0, 0, 10, 10}, 0));
  EXPECT_NEAR(out.left, -7.0711f, 1e-3);
  EXPECT_NEAR(out.right, 7.0711f, 1e-3);
  EXPECT_NEAR(out.bottom, 14.1421f, 1e-3);
  // The turn takes (x, y) to (-y, x) and the scale makes that (-2y, 3x), so the square becomes
  // -20..0 by 0..30.
  m->setRotate(90)->postScale(2, 3);
  EXPECT_TRUE(m->mapRect(&out, Rect{0, 0, 10, 10}, 0));
  EXPECT_EQ(out, (Rect{-20, 0, 0, 30}));
  Point pts[2] = {{1, 0}, {0, 1}};
  m->mapPoints(pts, pts, 2);  // in place
  EXPECT_EQ(pts[0], (Point{0, 3}));
  EXPECT_EQ(pts[1], (Point{-2, 0}));
}

TEST(Matrix, ElementWriteAndUnownedSetterThrows) {
  auto m = Matrix::MakeTrans(0, 0);
  (*m)[2] = 9;
  EXPECT_EQ(Map(m, 0, 0), (Point{9, 0}));
  // A matrix that no shared pointer owns changes, then throws.
  auto owned = MatrixImpl_Sk::Create();
  // The copy is a plain local without a shared owner. Setters return a shared pointer to their own
  // object, which cannot be made here, so they throw after the value has been written.
  MatrixImpl_Sk copy = *owned;
  owned.reset();
  EXPECT_THROW(copy.setTranslate(1, 2), std::bad_weak_ptr);
  EXPECT_EQ(copy.getTranslateX(), 1);
}

RECT R(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

TEST(Region, SetRectRefusesEmptyAndOversized) {
  auto r = Region::Make(nullptr);
  // The limit is on the right edge and not just the width: -1 to INT_MAX - 1 is INT_MAX wide and
  // accepted, while 0 to INT_MAX has the same width and is refused.
  const struct {
    RECT rc;
    bool ok;
  } cases[] = {
      {R(0, 0, 10, 10), true},           {R(5, 0, 5, 10), false},
      {R(10, 0, 5, 10), false},          {R(INT_MIN, 0, 1, 10), false},  // width 2^31 + 1
      {R(0, 0, INT_MAX, 10), false},  // right edge at the largest value
      {R(-1, 0, INT_MAX - 1, 10), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r->setRect(c.rc), c.ok) << c.rc.left << "," << c.rc.right;
    // One region serves all the cases, so a refusal must also clear what an earlier case had set.
    const RECT b = r->getBounds();
    if (!c.ok) {
      EXPECT_EQ(b.left | b.top | b.right | b.bottom, 0);
    }
  }
}

TEST(Region, ContainsAndIntersectsUseExclusiveEdges) {
  auto r = Region::Make(nullptr);
  r->setRect(R(0, 0, 10, 10));
  EXPECT_TRUE(r->contains(9, 9));
  EXPECT_FALSE(r->contains(10, 5));
  EXPECT_FALSE(r->contains(POINT{5, 10}));
  EXPECT_TRUE(r->contains(R(0, 0, 10, 10)));
  EXPECT_FALSE(r->contains(R(0, 0, 11, 10)));
  // An empty rectangle counts as not contained, even at a position inside the region.
  EXPECT_FALSE(r->contains(R(3, 3, 3, 3)));
  // The two share just the pixel (9, 9); the next rectangle only touches the edge at x = 10.
  EXPECT_TRUE(r->intersects(R(9, 9, 20, 20)));
  EXPECT_FALSE(r->intersects(R(10, 0, 20, 10)));
}

TEST(Region, OperationsCombineRectangles) {
  const struct {
    int op;
    RECT bounds;
    bool inLeft, inOverlap, inRight;
  } cases[] = {
      {0, R(0, 0, 5, 10), true, false, false},    // difference
      {1, R(5, 0, 10, 10), false, true, false},   // intersect
      {2, R(0, 0, 15, 10), true, true, true},     // union
      {3, R(0, 0, 15, 10), true, false, true},    // exclusive or
      {4, R(10, 0, 15, 10), false, false, true},  // reverse difference
      {5, R(5, 0, 15, 10), false, true, true},    // replace
  };
  for (const auto& c : cases) {
    auto r = Region::Make(nullptr);
    r->setRect(R(0, 0, 10, 10));
    auto other = Region::Make(nullptr);
    other->setRect(R(5, 0, 15, 10));
    EXPECT_TRUE(r->op(other, c.op)) << c.op;
    const RECT b = r->getBounds();
    EXPECT_EQ(b.left, c.bounds.left) << c.op;
    EXPECT_EQ(b.right, c.bounds.right) << c.op;
    // x = 2 lies only in the first rectangle, 7 in both and 12 only in the second, so three probes
    // tell the operations apart.
    EXPECT_EQ(r->contains(2, 5), c.inLeft) << c.op;
    EXPECT_EQ(r->contains(7, 5), c.inOverlap) << c.op;
    EXPECT_EQ(r->contains(12, 5), c.inRight) << c.op;
  }
  auto r = Region::Make(nullptr);
  r->setRect(R(0, 0, 10, 10));
  // False has two meanings: with a null operand the region stays as it was, while an intersection
  // that comes out empty is carried out and leaves the region empty.
  EXPECT_FALSE(r->op(Region::Ptr(), 2));
  EXPECT_EQ(r->getBounds().right, 10);
  EXPECT_FALSE(r->op(R(20, 20, 30, 30), 1));
  EXPECT_EQ(r->getBounds().right, 0);
  // A copy is independent of its source.
  r->setRects({R(0, 0, 4, 4), R(2, 2, 6, 6)});
  auto copy = Region::Make(r);
  r->setRect(R(0, 0, 1, 1));
  EXPECT_TRUE(copy->contains(5, 5));
  // (5, 0) is inside the bounds but in neither rectangle, so the copy must keep the real shape and
  // not just its bounding box.
  EXPECT_FALSE(copy->contains(5, 0));
}

TEST(Region, TranslateClampsInsteadOfOverflowing) {
  auto r = Region::Make(nullptr);
  r->setRect(R(0, 0, 10, 10));
  // The right edge would be INT_MAX + 5 and is held at INT_MAX, so the width shrinks from 10 to 5.
  // Unlike setRect, a translation may end at that value.
  r->translate(INT_MAX - 5, INT_MIN + 3);
  const RECT b = r->getBounds();
  EXPECT_EQ(b.left, INT_MAX - 5);
  EXPECT_EQ(b.right, INT_MAX);
  EXPECT_EQ(b.top, INT_MIN + 3);
  EXPECT_EQ(b.bottom, INT_MIN + 13);
  r->translate(100, 0);  // squeezed to nothing at the edge
  // Both edges are now held at INT_MAX, and a region without width falls back to all-zero bounds.
  EXPECT_EQ(r->getBounds().right, 0);
}

}  // namespace
}  // namespace qvr
