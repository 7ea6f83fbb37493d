/*
 * Checks Canvas by drawing into memory the test owns and reading single pixels back. The fixture
 * hands the canvas a raw pointer into a vector, so what a draw call leaves can be read at once,
 * and wiping the vector clears the picture but not the canvas's matrix or clip. Most tests pick
 * probe pixels just inside and just outside an edge, so an error of one pixel shows. Helpers at
 * the top build stroking paints and small images from a colour function, and the last test covers
 * the pixel comparison helper itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "testing/pixel_probe.h"
#include "testing/test_support.h"
#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/canvas.h"

namespace qvr {
namespace {

using pavoke::testing::PixelAt;
using pavoke::testing::PixelNear;
using pavoke::testing::PixelView;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kNone = 0;

class CanvasTest : public ::testing::Test {
 protected:
  // The vector is sized before the canvas is made, because the canvas draws through the pointer
  // taken here. Resizing px_ later without making a new canvas would leave that pointer dangling.
  // Calling this again replaces the canvas, so matrix and clip start afresh.
  void Make(int w, int h) {
    w_ = w;
    h_ = h;
    px_.assign(size_t(w) * h, 0);
    canvas_ = Canvas::MakeRasterDirect({w, h, kBGRA_8888_ColorType, kPremul_AlphaType}, px_.data(),
                                       size_t(w) * 4);
  }
  void SetUp() override { Make(20, 20); }
  PixelView view() const { return {px_.data(), w_, h_, size_t(w_) * 4}; }
  uint32_t at(int x, int y) const { return PixelAt(view(), x, y); }
  // Pixels whose alpha is neither 0 nor 255.
  int partial() const {
    int n = 0;
    // Alpha is the top byte of a 0xAARRGGBB pixel. The condition is a bool, so it adds 1 or 0.
    for (uint32_t p : px_) n += (p >> 24) != 0 && (p >> 24) != 255;
    return n;
  }

  int w_ = 0, h_ = 0;
  std::vector<uint32_t> px_;
  Canvas::Ptr canvas_;
};

// Style 1 draws the outline alone. A width of 0 asks for a hairline, which stays one pixel wide
// whatever the matrix.
Paint Stroke(uint32_t argb, float width) {
  Paint p(argb);
  p.setStyle(1);
  p.strokeWidth = width;
  return p;
}

// The colour comes from a plain function pointer, so lambdas passed here cannot capture; they can
// still use constants such as kRed. The pixels are filled in before the bitmap is turned into an
// image.
Image::Ptr MakeImage(int w, int h, uint32_t (*color)(int x, int y)) {
  auto b = Bitmap::Make();
  b->tryAllocN32Pixels(w, h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) *b->getAddr32(x, y) = color(x, y);
  }
  return b->asImage();
}

// Each case breaks one requirement: a size of zero, no pixel memory, a 2-byte row for a 4-byte
// pixel, a different channel order, an unknown alpha type. The factory still returns a canvas, so
// callers need no null check, but that canvas ignores drawing and matrix calls and reports empty
// info.
TEST_F(CanvasTest, WithoutSurfaceNothingHappens) {
  uint32_t pixel = 0x12345678;
  const struct {
    ImageInfo info;
    void* pixels;
    size_t rowBytes;
  } cases[] = {
      {{0, 0, kBGRA_8888_ColorType, kPremul_AlphaType}, &pixel, 0},
      {{1, 1, kBGRA_8888_ColorType, kPremul_AlphaType}, nullptr, 4},
      {{1, 1, kBGRA_8888_ColorType, kPremul_AlphaType}, &pixel, 2},
      {{1, 1, kRGBA_8888_ColorType, kPremul_AlphaType}, &pixel, 4},
      {{1, 1, kBGRA_8888_ColorType, kUnknown_AlphaType}, &pixel, 4},
  };
  for (const auto& c : cases) {
    auto canvas = Canvas::MakeRasterDirect(c.info, c.pixels, c.rowBytes);
    ASSERT_TRUE(canvas);
    canvas->clear(kRed);
    canvas->drawRect(Rect{0, 0, 1, 1}, Paint(kBlue));
    canvas->scale(2, 2);
    // The cases with a pointer share this one pixel, so a write by any of them would show here.
    EXPECT_EQ(pixel, 0x12345678u);
    EXPECT_EQ(canvas->imageInfo(), ImageInfo{});
    EXPECT_EQ(canvas->getLocalClipBounds(), Rect{});
    EXPECT_EQ(canvas->getTotalMatrix()->getScaleX(), 1);
    EXPECT_EQ(canvas->makeImageSnapshot(), nullptr);
  }
}

TEST_F(CanvasTest, HairlineIsOnePixelWideUnderAnyScale) {
  canvas_->drawLine(2, 5.5f, 18, 5.5f, Stroke(kRed, 0));
  canvas_->scale(3, 3);
  // Dividing by 3 cancels the scale: the line lands on device x 12.5, the centre of column 12, and
  // runs from y 3 to 18. Columns 11 and 13 must stay empty although the matrix scales by 3.
  canvas_->drawLine(12.5f / 3, 1, 12.5f / 3, 6, Stroke(kBlue, 0));
  EXPECT_TRUE(PixelNear(view(), 8, 5, kRed));
  EXPECT_TRUE(PixelNear(view(), 8, 4, kNone));
  EXPECT_TRUE(PixelNear(view(), 8, 6, kNone));
  EXPECT_TRUE(PixelNear(view(), 12, 10, kBlue));
  EXPECT_TRUE(PixelNear(view(), 11, 10, kNone));
  EXPECT_TRUE(PixelNear(view(), 13, 10, kNone));
  // A stroke with a width is scaled: 1 unit under scale 3 covers three columns.
  canvas_->drawLine(5.5f / 3, 3, 5.5f / 3, 6, Stroke(kGreen, 1));
  // Centred on device x 5.5 and 3 wide, the stroke spans x 4 to 7, so it fills columns 4, 5 and 6
  // but not 7.
  EXPECT_TRUE(PixelNear(view(), 4, 12, kGreen));
  EXPECT_TRUE(PixelNear(view(), 6, 12, kGreen));
  EXPECT_TRUE(PixelNear(view(), 7, 12, kNone));
}

TEST_F(CanvasTest, IntegerAndFloatLinesMatch) {
  canvas_->drawLine(POINT{1, 2}, POINT{15, 17}, Stroke(kRed, 0));
  const std::vector<uint32_t> ints = px_;
  // Without this wipe the second line would be drawn over the first, and a line that drew nothing
  // would still compare equal.
  std::fill(px_.begin(), px_.end(), 0);
  canvas_->drawLine(1, 2, 15, 17, Stroke(kRed, 0));
  EXPECT_EQ(px_, ints);
}

TEST_F(CanvasTest, MiterFieldIsNotApplied) {
  // A sharp corner: under a miter limit of 4 it is bevelled, whatever the paint says.
  auto path = Path::Make();
  // Each leg moves 4 across and 16 up, so the miter ratio at the tip is about 4.12, just over 4.
  // An applied miter would reach about 6 pixels above the tip at y 2 and colour pixel (10, 0); the
  // bevel stops short of it.
  path->moveTo(6, 18)->lineTo(10, 2)->lineTo(14, 18);
  Paint p = Stroke(kRed, 3);
  p.miter = 100;
  canvas_->drawPath(path, p);
  const std::vector<uint32_t> with = px_;
  std::fill(px_.begin(), px_.end(), 0);
  p.miter = 0;
  canvas_->drawPath(path, p);
  EXPECT_EQ(px_, with);
  EXPECT_TRUE(PixelNear(view(), 10, 3, kRed));
  EXPECT_TRUE(PixelNear(view(), 10, 0, kNone));
}

// A NaN point, coordinates that overflow and a nearly vanishing scale are thrown at one canvas in
// turn. What they draw is not checked; the test asks that the ordinary rectangle afterwards still
// appears.
TEST_F(CanvasTest, BadGeometryDoesNotStopLaterDrawing) {
  auto path = Path::Make();
  path->moveTo(0, 0)->lineTo(NAN, 5)->lineTo(5, 5);
  canvas_->drawPath(path, Paint(kRed));
  canvas_->drawRect(Rect{-1e30f, -1e30f, 1e30f, 1e30f}, Stroke(kRed, 1e30f));
  canvas_->scale(1e-30f, 1e-30f);
  canvas_->drawCircle(0, 0, 1e30f, Paint(kRed));
  // The tiny scale must go first, or the 2 x 2 rectangle would shrink to nothing.
  canvas_->resetMatrix();
  canvas_->drawRect(Rect{0, 0, 2, 2}, Paint(kBlue));
  EXPECT_TRUE(PixelNear(view(), 1, 1, kBlue));
}

TEST_F(CanvasTest, RegionsFillTheirRectangles) {
  auto r = Region::Make(nullptr);
  r->setRects({RECT{1, 1, 4, 4}, RECT{10, 10, 12, 15}});
  canvas_->drawRegion(r, Paint(kBlue));
  // A null region draws nothing; the checks below would find red if it filled the canvas.
  canvas_->drawRegion(nullptr, Paint(kRed));
  EXPECT_TRUE(PixelNear(view(), 3, 3, kBlue));
  EXPECT_TRUE(PixelNear(view(), 11, 14, kBlue));
  // Right and bottom edges are exclusive, so the rectangle ending at 4 leaves pixel (4, 4) empty.
  // Pixel (7, 7) lies between the two rectangles but inside their common bounds, so it shows that
  // the bounds are not what gets filled.
  EXPECT_TRUE(PixelNear(view(), 4, 4, kNone));
  EXPECT_TRUE(PixelNear(view(), 7, 7, kNone));
}

// A new paint has anti-aliasing off, so the first circle gives pixels that are fully covered or
// untouched.
TEST_F(CanvasTest, AntiAliasingOnAndOffDiffer) {
  Paint p(kRed);
  canvas_->drawCircle(10, 10, 7.3f, p);
  EXPECT_EQ(partial(), 0);
  EXPECT_TRUE(PixelNear(view(), 10, 10, kRed));
  // Needed because the soft rim of the second circle would vanish over the opaque red of the
  // first.
  std::fill(px_.begin(), px_.end(), 0);
  p.setAntiAlias(true);
  canvas_->drawCircle(10, 10, 7.3f, p);
  EXPECT_GT(partial(), 8);
}

// Four kinds of clip cut the same 8 x 8 hole, and one set of probes serves them all.
TEST_F(CanvasTest, DifferenceClipsLeaveTheShapeAlone) {
  const RECT hole{6, 6, 14, 14};
  const Rect holeF{6, 6, 14, 14};
  const std::function<void(Canvas&)> clips[] = {
      [&](Canvas& c) { c.clipRect(holeF, ClipOp::kDifference); },
      [&](Canvas& c) { c.clipRRect(RRect::MakeRectXY(holeF, 2, 2), ClipOp::kDifference, false); },
      [&](Canvas& c) {
        auto p = Path::Make();
        p->addRect(holeF, PathDirection::kCW, 0);
        c.clipPath(p, ClipOp::kDifference);
      },
      [&](Canvas& c) {
        auto r = Region::Make(nullptr);
        // Two rectangles meeting at x 10 make up the hole, and the probe at (10, 10) sits right on
        // the seam.
        r->setRects({RECT{6, 6, 10, 14}, RECT{10, 6, 14, 14}});
        c.clipRegion(r, ClipOp::kDifference);
      },
  };
  int i = 0;
  for (const auto& clip : clips) {
    SCOPED_TRACE(i++);
    std::fill(px_.begin(), px_.end(), 0);
    // Clips accumulate, so without the save and restore a hole from one round would remain in the
    // next and hide a clip that does nothing.
    canvas_->save();
    clip(*canvas_);
    canvas_->drawColor(kRed, BlendMode::kSrcOver);
    canvas_->restore();
    EXPECT_TRUE(PixelNear(view(), 10, 10, kNone));
    // Three rows below the top, clear of the rounded corners of radius 2, so the hole's left
    // column is cut for the rounded shape too.
    EXPECT_TRUE(PixelNear(view(), hole.left, hole.top + 3, kNone));
    EXPECT_TRUE(PixelNear(view(), hole.left - 1, 10, kRed));
    EXPECT_TRUE(PixelNear(view(), 1, 1, kRed));
    EXPECT_TRUE(PixelNear(view(), 19, 19, kRed));
  }
  // Restore brought the whole surface back.
  canvas_->clear(kBlue);
  EXPECT_TRUE(PixelNear(view(), 10, 10, kBlue));
}

TEST_F(CanvasTest, IntersectClipsLimitDrawing) {
  canvas_->save();
  // A radius of 10 on a 20 x 20 square makes a circle, so pixel (0, 0) falls outside it.
  canvas_->clipRRect(RRect::MakeRectXY(Rect{0, 0, 20, 20}, 10, 10), ClipOp::kIntersect, true);
  canvas_->drawPaint(Paint(kGreen));
  canvas_->restore();
  EXPECT_TRUE(PixelNear(view(), 0, 0, kNone));
  EXPECT_TRUE(PixelNear(view(), 10, 10, kGreen));
  EXPECT_GT(partial(), 0);  // the anti-aliased rim
  // This clip has no save around it and limits the clear below, which shows that clear obeys the
  // clip. Pixel (5, 6) is just past the exclusive right edge and keeps its earlier green.
  canvas_->clipRect(RECT{2, 3, 5, 7}, ClipOp::kIntersect);
  canvas_->clear(kRed);
  EXPECT_TRUE(PixelNear(view(), 2, 3, kRed));
  EXPECT_TRUE(PixelNear(view(), 4, 6, kRed));
  EXPECT_TRUE(PixelNear(view(), 5, 6, kGreen));
}

// The rectangle fills exactly the box of the rounded clip. If the clip mask were placed from the
// canvas origin rather than from (5, 5), the cut corners would move or the middle of an edge would
// go missing.
TEST_F(CanvasTest, ShapesUnderAMaskClipAwayFromTheOriginStayInPlace) {
  canvas_->clipRRect(RRect::MakeRectXY(Rect{5, 5, 15, 15}, 4, 4), ClipOp::kIntersect, false);
  Paint fill(kGreen);
  canvas_->drawRect(Rect{5, 5, 15, 15}, fill);
  EXPECT_TRUE(PixelNear(view(), 5, 5, kNone));
  EXPECT_TRUE(PixelNear(view(), 10, 5, kGreen));
  EXPECT_TRUE(PixelNear(view(), 5, 10, kGreen));
  EXPECT_TRUE(PixelNear(view(), 10, 10, kGreen));
  EXPECT_TRUE(PixelNear(view(), 14, 14, kNone));
}

TEST_F(CanvasTest, LocalClipBoundsUnderScale) {
  // The scaled clip reaches device coordinate 40, beyond the default 20 x 20 canvas.
  Make(50, 50);
  canvas_->scale(2, 2);
  canvas_->clipRect(Rect{10, 10, 20, 20}, ClipOp::kIntersect);
  // The clip is 20 to 40 in device pixels. The bounds are widened by one device pixel on each side
  // to 19 and 41, then divided by the scale of 2, giving 9.5 and 20.5.
  EXPECT_EQ(canvas_->getLocalClipBounds(), (Rect{9.5f, 9.5f, 20.5f, 20.5f}));
  // This matrix maps everything to one point and has no inverse, so no local bounds can be worked
  // out and the result is empty. The clip call after it needs only to return.
  canvas_->setMatrix(Matrix::MakeAll(0, 0, 0, 0, 0, 0, 0, 0, 1));
  EXPECT_EQ(canvas_->getLocalClipBounds(), Rect{});
  canvas_->clipRect(Rect{100, 100, 200, 200}, ClipOp::kIntersect);
}

// A null matrix means two different things: concat ignores it and keeps the translation, while
// setMatrix takes it as the identity.
TEST_F(CanvasTest, MatrixOperations) {
  canvas_->translate(3, 4);
  canvas_->concat(nullptr);
  EXPECT_EQ(canvas_->getTotalMatrix()->getTranslateX(), 3);
  canvas_->setMatrix(nullptr);
  EXPECT_EQ(canvas_->getTotalMatrix()->getTranslateX(), 0);
  canvas_->concat(Matrix::MakeTrans(5, 0));
  // Later operations apply to the point first: (1, 0) turns by 90 degrees to (0, 1), then moves by
  // 5 to (5, 1). The opposite order would give (0, 6).
  canvas_->rotate(90);
  Point p;
  canvas_->getTotalMatrix()->mapXY(1, 0, &p);
  EXPECT_EQ(p, (Point{5, 1}));
  canvas_->resetMatrix();
  canvas_->drawRect(RECT{0, 0, 2, 2}, Paint(kRed));
  EXPECT_TRUE(PixelNear(view(), 1, 1, kRed));
  EXPECT_TRUE(PixelNear(view(), 2, 2, kNone));
}

TEST_F(CanvasTest, BlendModes) {
  canvas_->clear(kBlue);
  canvas_->clear(0x80FF0000);  // replaces: premultiplied half red
  EXPECT_TRUE(PixelNear(view(), 3, 3, 0x80800000, 1));
  canvas_->clear(0xFF400000);
  // Plus adds channel by channel and saturates: red 0x40 + 0x40 gives 0x80, and alpha stays at
  // 0xFF.
  canvas_->drawColor(0xFF400000, BlendMode::kPlus);
  EXPECT_TRUE(PixelNear(view(), 3, 3, 0xFF800000, 1));
  // Half-opaque blue over red 0x80 keeps about half the red, 0x40, and adds blue 0x80. The
  // tolerance of 2 allows for rounding.
  canvas_->drawColor(0x80000000 | 0x0000FF, BlendMode::kSrcOver);
  EXPECT_TRUE(PixelNear(view(), 3, 3, 0xFF400080, 2));
  Paint p(0xFF00FF00);
  p.blender = std::make_shared<BlenderImpl_Sk>(BlendMode::kSrc);
  // With source-over a fully transparent paint would change nothing. The source mode replaces
  // instead, so the rectangle is erased to 0.
  p.color.a = 0;
  canvas_->drawRect(Rect{0, 0, 5, 5}, p);
  EXPECT_TRUE(PixelNear(view(), 3, 3, kNone));
  EXPECT_TRUE(PixelNear(view(), 6, 6, 0xFF400080, 2));
}

TEST_F(CanvasTest, InverseFillAndStrokeAndFill) {
  auto path = Path::Make();
  path->addCircle(10, 10, 5, PathDirection::kCW);
  // The inverse fill colours everything outside the circle, out to the edges of the canvas.
  path->setFillType(PathFillType::kInverseWinding);
  canvas_->drawPath(path, Paint(kRed));
  EXPECT_TRUE(PixelNear(view(), 10, 10, kNone));
  EXPECT_TRUE(PixelNear(view(), 0, 0, kRed));
  EXPECT_TRUE(PixelNear(view(), 19, 10, kRed));
  canvas_->clear(kNone);
  Paint sf(kBlue);
  // Style 2 fills and strokes. The stroke of 4 lies half outside the rectangle, so the left edge
  // moves from 6 to 4: column 4 is blue and column 3 is empty.
  sf.setStyle(2);
  sf.strokeWidth = 4;
  canvas_->drawRect(Rect{6, 6, 14, 14}, sf);
  EXPECT_TRUE(PixelNear(view(), 10, 10, kBlue));
  EXPECT_TRUE(PixelNear(view(), 4, 10, kBlue));
  EXPECT_TRUE(PixelNear(view(), 3, 10, kNone));
}

TEST_F(CanvasTest, NinePatchCornersKeepTheirSize) {
  // 6 x 6: 2-pixel red corners, green edges, a blue centre.
  auto img = MakeImage(6, 6, [](int x, int y) {
    const bool ex = x < 2 || x >= 4, ey = y < 2 || y >= 4;
    return ex && ey ? kRed : ex || ey ? kGreen : kBlue;
  });
  // The 6 x 6 image goes into 20 x 16. The 2-pixel borders keep their size, and the middle
  // stretches from 2 x 2 to 16 x 12, so red belongs at columns 0, 1, 18, 19 and rows 0, 1, 14, 15.
  canvas_->drawImageNine(img, RECT{2, 2, 4, 4}, Rect{0, 0, 20, 16}, nullptr);
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {18, 0}, {19, 1}, {0, 14}, {19, 15}}) {
    EXPECT_TRUE(PixelNear(view(), x, y, kRed)) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{2, 0}, {17, 1}, {0, 2}, {19, 13}, {10, 15}}) {
    EXPECT_TRUE(PixelNear(view(), x, y, kGreen)) << x << "," << y;
  }
  EXPECT_TRUE(PixelNear(view(), 10, 8, kBlue));
  EXPECT_TRUE(PixelNear(view(), 10, 17, kNone));
}

TEST_F(CanvasTest, NearestAndCubicSamplingDiffer) {
  auto img = MakeImage(2, 2, [](int x, int y) { return (x + y) % 2 ? kBlue : kRed; });
  // False selects nearest sampling, so each 10 x 10 block shows one source pixel unchanged and no
  // third colour can appear.
  canvas_->drawImageRect(img, Rect{0, 0, 20, 20}, false, nullptr);
  std::set<uint32_t> nearest(px_.begin(), px_.end());
  EXPECT_EQ(nearest, (std::set<uint32_t>{kRed, kBlue}));
  canvas_->drawImageRect(img, Rect{0, 0, 20, 20}, true, nullptr);
  std::set<uint32_t> cubic(px_.begin(), px_.end());
  EXPECT_GT(cubic.size(), 10u);
  // The middle blends both colours.
  const uint32_t mid = at(10, 10);
  EXPECT_GT(mid >> 16 & 255, 40u);
  EXPECT_GT(mid & 255, 40u);
  // A missing image draws nothing.
  canvas_->clear(kNone);
  canvas_->drawImageRect(nullptr, Rect{0, 0, 20, 20}, true, nullptr);
  EXPECT_TRUE(PixelNear(view(), 10, 10, kNone));
}

TEST_F(CanvasTest, LinearGradientsWithTwoAndThreeStops) {
  const Point pts[2] = {{0, 0}, {0, 20}};
  const uint32_t two[] = {kRed, kBlue};
  const uint32_t three[] = {kRed, kGreen, kBlue};
  Paint p;
  // A null position array spaces the colours evenly along the 20 pixels.
  p.setShader(ShaderImpl_Sk::MakeLinearGradient(pts, two, nullptr, 2, TileMode::kDecal));
  canvas_->drawRect(Rect{0, 0, 10, 20}, p);
  p.setShader(ShaderImpl_Sk::MakeLinearGradient(pts, three, nullptr, 3, TileMode::kDecal));
  canvas_->drawRect(Rect{10, 0, 20, 20}, p);
  // Colours are taken at pixel centres: row 0 lies at 0.5 / 20 = 0.025, so red is 0.975 x 255,
  // about 0xF9, and blue about 0x06.
  EXPECT_TRUE(PixelNear(view(), 5, 0, 0xFFF90006, 8));
  EXPECT_TRUE(PixelNear(view(), 5, 19, 0xFF0600F9, 8));
  EXPECT_TRUE(PixelNear(view(), 5, 10, 0xFF7A0085, 8));
  // With three stops each half of the gradient is 10 pixels long, so row 0 is already 0.05 of the
  // way to green: red near 0xF3, green near 0x0C. Row 10 is equally far from green towards blue.
  EXPECT_TRUE(PixelNear(view(), 15, 0, 0xFFF30C00, 12));
  EXPECT_TRUE(PixelNear(view(), 15, 10, 0xFF00F30C, 12));
  EXPECT_TRUE(PixelNear(view(), 15, 19, 0xFF000CF3, 12));
  // A single colour gives no gradient, so the result is null.
  EXPECT_EQ(ShaderImpl_Sk::MakeLinearGradient(pts, two, nullptr, 1, TileMode::kClamp), nullptr);
}

TEST_F(CanvasTest, TilingRepeatsOnOneAxisOnly) {
  // A 4 x 4 image with one red column on its left.
  auto img = MakeImage(4, 4, [](int x, int) { return x == 0 ? kRed : kBlue; });
  for (bool repeatX : {true, false}) {
    SCOPED_TRACE(repeatX);
    std::fill(px_.begin(), px_.end(), 0);
    const TileMode rep = TileMode::kRepeat, dec = TileMode::kDecal;
    Paint p;
    p.setShader(img->makeShader(repeatX ? rep : dec, repeatX ? dec : rep, SamplingOptions{},
                                Matrix::MakeTrans(4, 4)));
    canvas_->drawPaint(p);
    // The translation puts the image at pixels 4 to 7 on both axes. Pixel 12 is two tiles further
    // on and pixel 0 one tile back, so along the repeated axis both show the same image column or
    // row as pixel 4.
    EXPECT_TRUE(PixelNear(view(), 4, 4, kRed));
    EXPECT_TRUE(PixelNear(view(), 5, 5, kBlue));
    // Along the repeated axis the image comes again; across it, nothing.
    EXPECT_TRUE(PixelNear(view(), repeatX ? 12 : 4, repeatX ? 5 : 12, repeatX ? kRed : kRed));
    EXPECT_TRUE(PixelNear(view(), repeatX ? 0 : 5, repeatX ? 5 : 0, repeatX ? kRed : kBlue));
    EXPECT_TRUE(PixelNear(view(), repeatX ? 5 : 0, repeatX ? 0 : 5, kNone));
    EXPECT_TRUE(PixelNear(view(), repeatX ? 5 : 12, repeatX ? 12 : 5, kNone));
  }
}

TEST_F(CanvasTest, BlurFilterSoftensEdges) {
  Paint p(kRed);
  // With a sigma of 2 the centre is two sigmas from every edge and stays nearly opaque. The corner
  // pixel of the canvas is more than two sigmas away on both axes and gets nothing.
  p.imageFilter = ImageFilerImpl_Sk::MakeBlur(2, 2);
  canvas_->drawRect(Rect{6, 6, 14, 14}, p);
  EXPECT_GT(at(10, 10) >> 24, 200u);
  EXPECT_GT(at(4, 10) >> 24, 10u);   // spread past the edge
  EXPECT_LT(at(6, 10) >> 24, 200u);  // the edge itself is softened
  EXPECT_TRUE(PixelNear(view(), 0, 0, kNone));
}

TEST_F(CanvasTest, BlurRadiiOutOfRangeStayDefined) {
  // NaN and negative sigmas draw the shape unblurred.
  for (float sigma : {std::nanf(""), -5.0f}) {
    canvas_->clear(0);
    Paint p(kRed);
    p.imageFilter = ImageFilerImpl_Sk::MakeBlur(sigma, sigma);
    canvas_->drawRect(Rect{6, 6, 14, 14}, p);
    // The corner pixel is solid and its neighbour empty, so the edge shows no softening at all.
    EXPECT_TRUE(PixelNear(view(), 6, 6, kRed));
    EXPECT_TRUE(PixelNear(view(), 5, 6, kNone));
  }
  // A huge one spreads the shape thin over the kernel's largest reach.
  canvas_->clear(0);
  Paint p(kRed);
  // Close to the largest float, so squaring the sigma would overflow to infinity.
  p.imageFilter = ImageFilerImpl_Sk::MakeBlur(3e38f, 3e38f);
  canvas_->drawRect(Rect{6, 6, 14, 14}, p);
  EXPECT_LT(at(10, 10) >> 24, 8u);
}

TEST_F(CanvasTest, SnapshotCopiesThePixels) {
  canvas_->clear(kGreen);
  auto snap = canvas_->makeImageSnapshot();
  // Clearing to red after the snapshot shows whether it shares the canvas's memory; the pixel read
  // from it must still be green.
  canvas_->clear(kRed);
  ASSERT_TRUE(snap);
  uint32_t px = 0;
  ASSERT_TRUE(snap->readPixels({1, 1, kBGRA_8888_ColorType, kPremul_AlphaType}, &px, 4, 3, 3,
                               CachingHint::kAllow));
  EXPECT_EQ(px, kGreen);
  EXPECT_EQ(canvas_->imageInfo(), (ImageInfo{20, 20, kBGRA_8888_ColorType, kPremul_AlphaType}));
}

TEST(PixelProbe, FailureWritesThePicture) {
  uint32_t px[4] = {0xFFFF0000, 0, 0, 0x80008000};
  const PixelView v{px, 2, 2, 8};
  // The channels differ by at most 1, which the tolerance of 1 accepts.
  EXPECT_TRUE(PixelNear(v, 0, 0, 0xFFFE0101, 1));
  const auto r = PixelNear(v, 1, 1, 0xFF00FF00, 4);
  ASSERT_FALSE(r);
  const std::string msg = r.message();
  const auto at = msg.find("picture in ");
  ASSERT_NE(at, std::string::npos) << msg;
  // The path follows the 11 characters of "picture in " and runs to the end of the message, so
  // extra text after it would break this test.
  const std::filesystem::path file = msg.substr(at + 11);
  EXPECT_TRUE(std::filesystem::exists(file));
  // Bytes 1 to 3 of a PNG file spell its name; byte 0 is not a letter.
  EXPECT_EQ(pavoke::testing::ReadFile(file).substr(1, 3), "PNG");
  std::filesystem::remove(file);
  // Column 2 is outside a view 2 pixels wide, and that has to fail whatever colour is expected.
  EXPECT_FALSE(PixelNear(v, 2, 0, 0));
}

}  // namespace
}  // namespace qvr
