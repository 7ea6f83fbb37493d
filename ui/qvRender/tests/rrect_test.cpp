/*
 * Checks how rounded rectangles are classified, cleaned up, stored and transformed. The type
 * follows from the rectangle and the four corner radii, so tests set both and then read back the
 * type with the adjusted values. Corners are numbered clockwise from the upper left.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "ui/qvRender/rrect.h"

namespace qvr {
namespace {

TEST(RRect, TypesFromRadii) {
  const struct {
    float rx, ry;
    int type;
    Point simple;
  } cases[] = {
      {4, 4, RRect::kSimple, {4, 4}},
      {0, 0, RRect::kRect, {0, 0}},
      {50, 20, RRect::kOval, {50, 20}},
      {30, 30, RRect::kSimple, {20, 20}},  // scaled so 2 * 20 fits the 40-pixel side
  };
  // Radii that overlap shrink by one common factor: two of 30 need 60 on the 40-pixel side, so 40
  // / 60 turns them into 20. With 50 and 20 both sides are filled exactly, which makes an oval.
  for (const auto& c : cases) {
    auto r = RRect::MakeRectXY(Rect{0, 0, 100, 40}, c.rx, c.ry);
    EXPECT_EQ(r->getType(), c.type) << c.rx;
    EXPECT_EQ(r->width(), 100);
    EXPECT_EQ(r->height(), 40);
    EXPECT_EQ(r->getSimpleRadii(), c.simple) << c.rx;
    EXPECT_TRUE(r->isValid());
  }
  auto fromInt = RRect::MakeRectXY(RECT{0, 0, 100, 40}, 4, 4);
  uint8_t a[48], b[48];
  fromInt->writeToMemory(a);
  RRect::MakeRectXY(Rect{0, 0, 100, 40}, 4, 4)->writeToMemory(b);
  EXPECT_EQ(std::memcmp(a, b, 48), 0);
}

TEST(RRect, SettersDegenerate) {
  RRectImpl_Sk r;
  r.setRect(Rect{10, 10, 10, 20});
  EXPECT_EQ(r.getType(), RRect::kEmpty);
  r.setRect(Rect{20, 20, 10, 10});  // sorted
  EXPECT_EQ(r.getType(), RRect::kRect);
  EXPECT_EQ(r.rect(), (Rect{10, 10, 20, 20}));
  // A rectangle that is not finite is replaced by an empty one at the origin.
  r.setRect(Rect{0, 0, INFINITY, 5});
  EXPECT_EQ(r.getType(), RRect::kEmpty);
  EXPECT_EQ(r.rect(), (Rect{}));
  r.setNinePatch(Rect{0, 0, 100, 50}, 5, 10, 15, 20);
  EXPECT_EQ(r.getType(), RRect::kNinePatch);
  EXPECT_EQ(r.radii(2), (Point{15, 20}));
  const Point radii[4] = {{5, 5}, {10, 10}, {5, 5}, {0, 3}};
  r.setRectRadii(Rect{0, 0, 100, 50}, radii);
  EXPECT_EQ(r.getType(), RRect::kComplex);
  EXPECT_EQ(r.radii(3), (Point{0, 0}));  // one zero radius squares the corner
}

// The width here, FLT_MAX minus -FLT_MAX, overflows to infinity, although half of it is exactly
// FLT_MAX. The radii must come out as that half.
TEST(RRect, HugeRectanglesStayFinite) {
  RRectImpl_Sk r;
  const Rect huge{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};
  r.setRect(huge);
  EXPECT_EQ(r.getType(), RRect::kRect);
  EXPECT_TRUE(std::isfinite(r.rect().left) && std::isfinite(r.rect().right));
  r.setOval(huge);
  EXPECT_EQ(r.getType(), RRect::kOval);
  EXPECT_TRUE(std::isfinite(r.radii(0).x));
  EXPECT_EQ(r.radii(0).x, FLT_MAX);
  r.setRectXY(huge, FLT_MAX, FLT_MAX);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(std::isfinite(r.radii(i).x) && std::isfinite(r.radii(i).y));
}

TEST(RRect, SerialisedFormRoundTrips) {
  RRectImpl_Sk a;
  a.setNinePatch(Rect{1, 2, 101, 52}, 5, 10, 15, 20);
  uint8_t buf[48];
  ASSERT_EQ(a.writeToMemory(buf), 48u);
  // Twelve floats make 48 bytes: the four edges, then an x and y radius for each corner. One byte
  // less is refused with 0, and the target stays empty.
  const float want[12] = {1, 2, 101, 52, 5, 10, 15, 10, 15, 20, 5, 20};
  EXPECT_EQ(std::memcmp(buf, want, 48), 0);
  RRectImpl_Sk b;
  EXPECT_EQ(b.readFromMemory(buf, 47), 0u);
  EXPECT_EQ(b.getType(), RRect::kEmpty);
  ASSERT_EQ(b.readFromMemory(buf, 48), 48u);
  EXPECT_EQ(b.rect(), a.rect());
  EXPECT_EQ(b.getType(), RRect::kNinePatch);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.radii(i), a.radii(i));
}

TEST(RRect, ContainsChecksTheCorners) {
  auto r = RRect::MakeRectXY(Rect{0, 0, 100, 100}, 20, 20);
  EXPECT_TRUE(r->contains(Rect{10, 10, 90, 90}));
  // The point (1, 1) is about 26.9 from the corner's centre at (20, 20), beyond the radius of 20;
  // (10, 10) above is about 14.1 away and inside.
  EXPECT_FALSE(r->contains(Rect{1, 1, 50, 50}));  // outside the upper-left arc
  EXPECT_FALSE(r->contains(Rect{50, 50, 101, 60}));
}

TEST(RRect, TransformOnlyKeepsAxisAlignment) {
  auto r = RRect::MakeRectXY(Rect{0, 0, 40, 20}, 4, 2);
  auto dst = std::make_shared<RRectImpl_Sk>();
  auto m = Matrix::MakeTrans(0, 0);
  m->setRotate(45);
  EXPECT_FALSE(r->transform(m, dst));
  EXPECT_FALSE(r->transform(nullptr, dst));
  EXPECT_FALSE(r->transform(m, nullptr));
  m->setScale(2, 3);
  ASSERT_TRUE(r->transform(m, dst));
  EXPECT_EQ(dst->rect(), (Rect{0, 0, 80, 60}));
  EXPECT_EQ(dst->radii(0), (Point{8, 6}));
  m->setRotate(90);
  ASSERT_TRUE(r->transform(m, dst));
  // A quarter turn takes (x, y) to (-y, x), so the 40 by 20 rectangle becomes 20 by 40 left of the
  // origin, and the radii 4 and 2 swap.
  EXPECT_EQ(dst->rect(), (Rect{-20, 0, 0, 40}));
  EXPECT_EQ(dst->radii(0), (Point{2, 4}));
}

}  // namespace
}  // namespace qvr
