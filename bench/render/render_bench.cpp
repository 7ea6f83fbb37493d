/*
 * Times the drawing of one thousand translucent shapes, rounded rectangles and stars, through
 * qvr::Canvas and straight through Cairo. Shapes() yields the same list to both sides, and each
 * side draws into its own 1280 x 800 buffer of 32-bit pixels. The canvas side prepares its shape
 * objects before the timed loop and makes only a paint per draw, while the Cairo side traces every
 * outline again inside the loop. A run's argument picks filling or stroking.
 */
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "ui/qvRender/canvas.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800, kShapes = 1000;

struct Shape {
  float x, y, w, h, r;
  uint32_t argb;
};

const std::vector<Shape>& Shapes() {
  // Built on the first call and shared by later ones, so every benchmark in the process draws
  // identical geometry.
  static const std::vector<Shape> shapes = [] {
    // The fixed seed repeats the same random sequence on each run, which keeps timings comparable
    // between runs.
    std::mt19937 rng(28);
    // Positions stop 120 short of the far edges, the largest size, so a box never leaves the
    // buffer: x is at most 1160 and 1160 + 120 = 1280.
    std::uniform_real_distribution<float> px(0, kWidth - 120), py(0, kHeight - 120), size(20, 120),
        radius(2, 12);
    std::vector<Shape> s;
    for (int i = 0; i < kShapes; ++i) {
      // A braced list is evaluated from left to right, so the random draws are consumed in a fixed
      // order. The colour gets alpha 0x80, about half opaque, over 24 random bits.
      s.push_back({px(rng), py(rng), size(rng), size(rng), radius(rng),
                   0x80000000u | static_cast<uint32_t>(rng() & 0xFFFFFF)});
    }
    return s;
  }();
  return shapes;
}

// A closed five-pointed star with one curved side, inside the shape's box.
void StarPoints(const Shape& s, float pts[10][2]) {
  for (int i = 0; i < 10; ++i) {
    const float a = float(M_PI) * i / 5 - float(M_PI) / 2;
    // Even points lie on the box's ellipse and odd ones at 0.4 of it. For a 100 x 100 box at the
    // origin, point 0 is (50, 0) and point 5 is (50, 70).
    const float k = i % 2 ? 0.4f : 1.0f;
    pts[i][0] = s.x + s.w / 2 + std::cos(a) * s.w / 2 * k;
    pts[i][1] = s.y + s.h / 2 + std::sin(a) * s.h / 2 * k;
  }
}

// Must outlive the canvas or surface that draws into its memory.
struct Pixels {
  std::vector<uint32_t> px = std::vector<uint32_t>(size_t(kWidth) * kHeight);
};

qvr::Paint LayerPaint(uint32_t argb, bool stroke) {
  qvr::Paint p(argb);
  p.setAntiAlias(true);
  if (stroke) {
    p.setStyle(1);
    p.strokeWidth = 2;
  }
  return p;
}

void Layer_RRects(benchmark::State& state) {
  const bool stroke = state.range(0);
  Pixels buf;
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {kWidth, kHeight, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, buf.px.data(),
      kWidth * 4);
  std::vector<qvr::RRect::Ptr> rrects;
  for (const Shape& s : Shapes()) {
    rrects.push_back(qvr::RRect::MakeRectXY(qvr::Rect{s.x, s.y, s.x + s.w, s.y + s.h}, s.r, s.r));
  }
  for (auto _ : state) {
    for (size_t i = 0; i < rrects.size(); ++i) {
      canvas->drawRRect(rrects[i], LayerPaint(Shapes()[i].argb, stroke));
    }
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void Layer_Paths(benchmark::State& state) {
  const bool stroke = state.range(0);
  Pixels buf;
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {kWidth, kHeight, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, buf.px.data(),
      kWidth * 4);
  std::vector<qvr::Path::Ptr> paths;
  for (const Shape& s : Shapes()) {
    float pts[10][2];
    StarPoints(s, pts);
    auto p = qvr::Path::Make();
    p->moveTo(pts[0][0], pts[0][1]);
    // Points 1 to 8 are joined by straight lines; the curve to point 9 bends towards the box's top
    // left corner.
    for (int i = 1; i < 9; ++i) p->lineTo(pts[i][0], pts[i][1]);
    p->quadTo(s.x, s.y, pts[9][0], pts[9][1]);
    p->close();
    paths.push_back(p);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < paths.size(); ++i) {
      canvas->drawPath(paths[i], LayerPaint(Shapes()[i].argb, stroke));
    }
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void CairoSource(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, (argb >> 16 & 255) / 255.0, (argb >> 8 & 255) / 255.0,
                        (argb & 255) / 255.0, (argb >> 24) / 255.0);
}

void CairoFinish(cairo_t* cr, bool stroke) {
  if (stroke) {
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
}

void Cairo_RRects(benchmark::State& state) {
  const bool stroke = state.range(0);
  Pixels buf;
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf.px.data()),
                                          CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(s);
  // Cairo's default limit is 10. At 4, corners sharper than about 29 degrees are bevelled.
  cairo_set_miter_limit(cr, 4);
  for (auto _ : state) {
    for (const Shape& sh : Shapes()) {
      const double l = sh.x, t = sh.y, r = sh.x + sh.w, b = sh.y + sh.h, rad = sh.r;
      cairo_new_path(cr);
      // cairo_arc first draws a line from the current point to the arc's start, so the four corner
      // arcs also produce the straight sides.
      cairo_arc(cr, r - rad, t + rad, rad, -M_PI / 2, 0);
      cairo_arc(cr, r - rad, b - rad, rad, 0, M_PI / 2);
      cairo_arc(cr, l + rad, b - rad, rad, M_PI / 2, M_PI);
      cairo_arc(cr, l + rad, t + rad, rad, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      CairoSource(cr, sh.argb);
      CairoFinish(cr, stroke);
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void Cairo_Paths(benchmark::State& state) {
  const bool stroke = state.range(0);
  Pixels buf;
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf.px.data()),
                                          CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_miter_limit(cr, 4);
  for (auto _ : state) {
    for (const Shape& sh : Shapes()) {
      float pts[10][2];
      StarPoints(sh, pts);
      cairo_new_path(cr);
      cairo_move_to(cr, pts[0][0], pts[0][1]);
      for (int i = 1; i < 9; ++i) cairo_line_to(cr, pts[i][0], pts[i][1]);
      double x0, y0;
      cairo_get_current_point(cr, &x0, &y0);
      const double cx = sh.x, cy = sh.y;
      // Cairo has only cubic curves, so each control point is put two thirds of the way from an
      // end to the quadratic's control. On one axis, ends 0 and 60 with control 30 give 20 and 40.
      cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0),
                     pts[9][0] + 2.0 / 3 * (cx - pts[9][0]), pts[9][1] + 2.0 / 3 * (cy - pts[9][1]),
                     pts[9][0], pts[9][1]);
      cairo_close_path(cr);
      CairoSource(cr, sh.argb);
      CairoFinish(cr, stroke);
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * kShapes);
}

// Argument 0 fills, 1 strokes (width 2); all anti-aliased, half-transparent colours.
BENCHMARK(Layer_RRects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Cairo_RRects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Layer_Paths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Cairo_Paths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
