/*
 * Checks how paths are built and recognised, by comparing the stored verbs and points with lists
 * worked out by hand. Verbs and Points copy a path's contents into vectors; the tests then look at
 * implied moves, shapes turned into conics, arcs, bounds, and paths joined or reversed. In the
 * verb lists written as numbers, 0 is a move, 1 a line, 3 a conic and 5 a close.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/qvRender/path.h"

namespace qvr {
namespace {

std::vector<uint8_t> Verbs(const Path::Ptr& p) {
  std::vector<uint8_t> v(p->countVerbs());
  p->getVerbs(v.data(), int(v.size()));
  return v;
}

std::vector<Point> Points(const Path::Ptr& p) {
  std::vector<Point> v(p->countPoints());
  p->getPoints(v.data(), int(v.size()));
  return v;
}

using V = std::vector<uint8_t>;

// A close adds no point, so the line after it needs a move of its own, put in at the contour's
// start: point 2 is (0, 0) and the line's end is point 3. An empty path gets a move to the origin
// in the same way.
TEST(Path, LineAfterCloseStartsAtTheContourStart) {
  auto p = Path::Make();
  p->moveTo(0, 0)->lineTo(10, 0)->close()->lineTo(10, 10);
  EXPECT_EQ(Verbs(p), (V{kMove_Verb, kLine_Verb, kClose_Verb, kMove_Verb, kLine_Verb}));
  EXPECT_EQ(p->getPoint(2), (Point{0, 0}));
  auto q = Path::Make();
  q->lineTo(5, 5);
  EXPECT_EQ(Verbs(q), (V{kMove_Verb, kLine_Verb}));
  EXPECT_EQ(q->getPoint(0), (Point{0, 0}));
  // Indices outside the path give the origin, and getPoints with no buffer still returns the total
  // count.
  EXPECT_EQ(q->getPoint(-1), (Point{0, 0}));
  EXPECT_EQ(q->getPoint(2), (Point{0, 0}));
  EXPECT_EQ(q->getPoints(nullptr, 0), 2);
  q->rLineTo(1, 2);
  EXPECT_EQ(q->getPoint(2), (Point{6, 7}));
}

TEST(Path, IsLineOnlyForOneMoveAndOneLine) {
  auto p = Path::Make();
  Point line[2];
  EXPECT_FALSE(p->isLine(line));
  p->moveTo(1, 2)->lineTo(3, 4);
  ASSERT_TRUE(p->isLine(line));
  EXPECT_EQ(line[1], (Point{3, 4}));
  p->lineTo(5, 6);
  EXPECT_FALSE(p->isLine(nullptr));
  auto q = Path::Make();
  q->moveTo(0, 0)->quadTo(1, 1, 2, 0);
  EXPECT_FALSE(q->isLine(nullptr));
}

TEST(Path, OvalIsFourConicsFromTheRightMidpoint) {
  auto p = Path::Make();
  p->addOval(Rect{0, 0, 20, 10}, PathDirection::kCW);
  EXPECT_EQ(Verbs(p), (V{0, 3, 3, 3, 3, 5}));
  // One move and two points for each of four conics make 9 points; the control points are the
  // corners of the rectangle.
  const std::vector<Point> want = {{20, 5}, {20, 10}, {10, 10}, {0, 10}, {0, 5},
                                   {0, 0},  {10, 0},  {20, 0},  {20, 5}};
  EXPECT_EQ(Points(p), want);
  Rect bounds;
  EXPECT_TRUE(p->isOval(&bounds));
  EXPECT_EQ(bounds, (Rect{0, 0, 20, 10}));
  EXPECT_EQ(p->getSegmentMasks(), kConic_SegmentMask);
  // Moving the path keeps it recognisable as an oval; adding a verb does not.
  p->offset(5, 5);
  EXPECT_TRUE(p->isOval(&bounds));
  p->lineTo(0, 0);
  EXPECT_FALSE(p->isOval(nullptr));
  auto ccw = Path::Make();
  ccw->addCircle(10, 10, 10, PathDirection::kCCW);
  EXPECT_EQ(ccw->getPoint(1), (Point{20, 0}));  // heads up first
}

TEST(Path, RRectContourAndRecognition) {
  auto rr = RRect::MakeRectXY(Rect{0, 0, 100, 40}, 4, 4);
  auto p = Path::Make();
  p->addRRect(rr, PathDirection::kCW);
  EXPECT_EQ(Verbs(p), (V{0, 1, 3, 1, 3, 1, 3, 1, 3, 5}));
  // The contour starts at the lower end of the left side, above the corner: 40 - 4 = 36.
  EXPECT_EQ(p->getPoint(0), (Point{0, 36}));  // start index 6
  auto out = std::make_shared<RRectImpl_Sk>();
  ASSERT_TRUE(p->isRRect(out));
  EXPECT_EQ(out->getType(), RRect::kSimple);
  EXPECT_EQ(out->rect(), rr->rect());
  EXPECT_EQ(p->addRRect(nullptr, PathDirection::kCW).get(), p.get());
  EXPECT_EQ(p->countVerbs(), 10);
  // A rectangle-type rounded rectangle becomes a plain rectangle contour.
  auto q = Path::Make();
  q->addRRect(RRect::MakeRectXY(Rect{0, 0, 10, 10}, 0, 0), PathDirection::kCW);
  EXPECT_EQ(Verbs(q), (V{0, 1, 1, 1, 5}));
}

TEST(Path, ArcsBecomeConics) {
  auto p = Path::Make();
  p->addArc(Rect{0, 0, 20, 20}, 0, 90);
  EXPECT_EQ(Verbs(p), (V{kMove_Verb, kConic_Verb}));
  // Angle 0 is the middle of the right side. With y pointing down, a sweep of 90 degrees ends at
  // the middle of the bottom, (10, 20).
  EXPECT_EQ(p->getPoint(0), (Point{20, 10}));
  EXPECT_NEAR(p->getPoint(2).x, 10, 1e-4);
  EXPECT_NEAR(p->getPoint(2).y, 20, 1e-4);
  auto full = Path::Make();
  full->addArc(Rect{0, 0, 20, 20}, 0, 360);
  EXPECT_TRUE(full->isOval(nullptr));
  // The elliptical form ends exactly on its end point.
  auto svg = Path::Make();
  svg->moveTo(0, 0)->arcTo(10, 10, 0, ArcSize::kSmall, PathDirection::kCW, 20, 0);
  Point last;
  ASSERT_TRUE(svg->getLastPt(&last));
  EXPECT_EQ(last, (Point{20, 0}));
  EXPECT_EQ(svg->getSegmentMasks(), kConic_SegmentMask);
  // The tangent form: a line to the tangent point, then a quarter conic.
  auto t = Path::Make();
  // The corner is at (10, 0) and the radius is 5, so the arc leaves the first side at (5, 0) and
  // meets the second at (10, 5).
  t->moveTo(0, 0)->arcTo(10, 0, 10, 10, 5);
  EXPECT_EQ(Verbs(t), (V{kMove_Verb, kLine_Verb, kConic_Verb}));
  EXPECT_EQ(t->getPoint(1), (Point{5, 0}));
  EXPECT_EQ(t->getPoint(3), (Point{10, 5}));
}

TEST(Path, EqualsResetAndBounds) {
  auto p = Path::Make();
  // A null path counts as equal to an empty one, but not to a path with a single move.
  EXPECT_TRUE(p->equals(nullptr));
  p->moveTo(1, 1);
  EXPECT_FALSE(p->equals(nullptr));
  EXPECT_TRUE(p->equals(p));
  auto q = Path::Make();
  q->moveTo(1, 1);
  EXPECT_TRUE(p->equals(q));
  q->setFillType(PathFillType::kEvenOdd);
  EXPECT_FALSE(p->equals(q));
  q->reset();
  EXPECT_EQ(q->getFillType(), PathFillType::kWinding);
  EXPECT_TRUE(q->isEmpty());
  // An out-of-range fill type is folded into a valid one, not stored as given.
  q->setFillType(static_cast<PathFillType>(6));
  EXPECT_EQ(q->getFillType(), PathFillType::kInverseWinding);
  auto c = Path::Make();
  c->moveTo(0, 0)->quadTo(10, 20, 20, 0);
  // The plain bounds include the control point at y = 20. The curve itself peaks halfway, at 0.5 *
  // 20 = 10, which is what the tight bounds give.
  EXPECT_EQ(c->getBounds(), (Rect{0, 0, 20, 20}));
  const Rect tight = c->computeTightBounds();
  EXPECT_NEAR(tight.bottom, 10, 1e-4);
  EXPECT_EQ(Path::Make()->getBounds(), (Rect{}));
}

TEST(Path, AddPathAndReverse) {
  auto src = Path::Make();
  src->moveTo(0, 0)->lineTo(10, 0)->lineTo(10, 10);
  auto p = Path::Make();
  EXPECT_EQ(p->addPath(nullptr, AddPathMode::kAppend), nullptr);
  EXPECT_TRUE(p->isEmpty());
  p->moveTo(-5, -5)->lineTo(-1, -1);
  // The source is shifted by 100, and extending turns its opening move into a line from (-1, -1)
  // to (100, 0).
  p->addPath(src, 100, 0, AddPathMode::kExtend);
  EXPECT_EQ(Verbs(p), (V{0, 1, 1, 1, 1}));  // joined by a line, not a move
  EXPECT_EQ(p->getPoint(2), (Point{100, 0}));
  auto r = Path::Make();
  EXPECT_EQ(r->reverseAddPath(Path::Make()), nullptr);
  r->reverseAddPath(src);
  EXPECT_EQ(Points(r), (std::vector<Point>{{10, 10}, {10, 0}, {0, 0}}));
  auto scaled = src->makeScale(2, 3);
  EXPECT_EQ(scaled->getPoint(2), (Point{20, 30}));
  EXPECT_EQ(src->makeTransform(nullptr, 0), nullptr);
  EXPECT_EQ(src->getPoint(2), (Point{10, 10}));
}

TEST(Path, SetLastPointAndConicWeights) {
  auto p = Path::Make();
  // With no point to replace, this opens the contour with a move; later calls overwrite the last
  // point and add no verb.
  p->setLastPt(3, 4);
  EXPECT_EQ(Verbs(p), (V{kMove_Verb}));
  p->conicTo(1, 1, 2, 2, 1);  // weight 1 is a quadratic
  p->conicTo(1, 1, 2, 2, 0);  // weight 0 is a line
  EXPECT_EQ(Verbs(p), (V{0, kQuad_Verb, kLine_Verb}));
  Point last;
  p->setLastPt(9, 9);
  p->getLastPt(&last);
  EXPECT_EQ(last, (Point{9, 9}));
  EXPECT_FALSE(Path::Make()->getLastPt(&last));
  // On failure the output is reset, so the (9, 9) from before does not linger.
  EXPECT_EQ(last, (Point{0, 0}));
}

}  // namespace
}  // namespace qvr
