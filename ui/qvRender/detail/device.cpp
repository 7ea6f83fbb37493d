/*
 * Draws paths, glyph runs, gradients and images through Cairo into a pixel buffer the caller owns.
 * The drawing calls end in draw, which finds the device area touched and puts blurred shapes
 * through an off-screen layer. From there render paints either straight through Cairo's clip or,
 * for a clip mask or an inverse fill, through a coverage buffer. The clip is a device rectangle
 * with an optional mask as large as the canvas, saved and restored together with the matrix. Draws
 * to the canvas share one Cairo context, which render restores or replaces before it returns.
 */
#include "ui/qvRender/detail/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/qvRender/detail/blur.h"
#include "ui/qvRender/detail/pixel_format.h"
#include "ui/qvRender/detail/saturate.h"

namespace qvr::detail {

namespace {

// Rectangles that do not meet give all zeros rather than a negative size: 0..10 and 20..30 would
// otherwise give left 20 and right 10.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return {0, 0, 0, 0};
  return r;
}

// Right and bottom are exclusive, so equal edges are empty, as are reversed ones.
bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Glyphs up to this many device pixels high are drawn from Cairo's glyph bitmaps.
constexpr double kMaxBitmapGlyph = 256;

// Held to a billion either way, so that the difference of two clamped edges, at most
// 2,000,000,000, still fits in 32 bits.
int32_t ClampInt(double v) { return Saturate<int32_t>(std::clamp(v, -1e9, 1e9)); }

// Rounds away from the middle so that partly covered pixels stay inside: 1.2..3.1 becomes 1..4.
RECT RoundOut(const Rect& r) {
  return {ClampInt(std::floor(r.left)), ClampInt(std::floor(r.top)), ClampInt(std::ceil(r.right)),
          ClampInt(std::ceil(r.bottom))};
}

// Non-anti-aliased edges take the pixels whose centres they enclose.
RECT RoundNearest(const Rect& r) {
  // Edges 1.2 and 3.6 become 1 and 4, taking the centres 1.5, 2.5 and 3.5. An edge at 2.5 goes to
  // 3 whether it is a left or a right edge, so two rectangles sharing it neither overlap nor leave
  // a gap.
  return {ClampInt(std::floor(r.left + 0.5)), ClampInt(std::floor(r.top + 0.5)),
          ClampInt(std::floor(r.right + 0.5)), ClampInt(std::floor(r.bottom + 0.5))};
}

// The table is indexed by the mode's numeric value, so its order must follow BlendMode. MULTIPLY
// stands at both 13 and 24. A value outside the table falls back to OVER.
cairo_operator_t Operator(BlendMode m) {
  static const cairo_operator_t kOps[] = {
      CAIRO_OPERATOR_CLEAR,       CAIRO_OPERATOR_SOURCE,        CAIRO_OPERATOR_DEST,
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_DEST_OVER,     CAIRO_OPERATOR_IN,
      CAIRO_OPERATOR_DEST_IN,     CAIRO_OPERATOR_OUT,           CAIRO_OPERATOR_DEST_OUT,
      CAIRO_OPERATOR_ATOP,        CAIRO_OPERATOR_DEST_ATOP,     CAIRO_OPERATOR_XOR,
      CAIRO_OPERATOR_ADD,         CAIRO_OPERATOR_MULTIPLY,      CAIRO_OPERATOR_SCREEN,
      CAIRO_OPERATOR_OVERLAY,     CAIRO_OPERATOR_DARKEN,        CAIRO_OPERATOR_LIGHTEN,
      CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,    CAIRO_OPERATOR_HARD_LIGHT,
      CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_DIFFERENCE,    CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_HSL_HUE,       CAIRO_OPERATOR_HSL_SATURATION,
      CAIRO_OPERATOR_HSL_COLOR,   CAIRO_OPERATOR_HSL_LUMINOSITY};
  const int i = static_cast<int>(m);
  return i >= 0 && i < int(std::size(kOps)) ? kOps[i] : CAIRO_OPERATOR_OVER;
}

// Cairo takes the x column first, then the y column, then the translation, which is why kSkewY
// comes second. Subtracting the origin turns device positions into surface ones: device x 105 on a
// surface starting at 100 lands on 5.
void SetCairoMatrix(cairo_t* cr, const M33& m, int originX, int originY) {
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.m[M33::kScaleX], m.m[M33::kSkewY], m.m[M33::kSkewX], m.m[M33::kScaleY],
                    m.m[M33::kTransX] - originX, m.m[M33::kTransY] - originY);
  cairo_set_matrix(cr, &cm);
}

// The longer of the two transformed unit axes. The small floor keeps callers from dividing by zero
// when they turn device pixels into user units: at scale 4, a quarter pixel is 0.0625 units.
float MaxScale(const M33& m) {
  const float sx = std::hypot(m.m[M33::kScaleX], m.m[M33::kSkewY]);
  const float sy = std::hypot(m.m[M33::kSkewX], m.m[M33::kScaleY]);
  return std::max({sx, sy, 1e-6f});
}

struct Pt {
  double x, y;
};

// A conic as cubics: each piece takes the cubic whose handles lie 4w / (3 (1 + w)) along
// the control polygon (exact tangents; the usual circle constant for quarter arcs), split in
// half until its midpoint is within the tolerance of the conic's.
void ConicTo(cairo_t* cr, Pt p0, Pt p1, Pt p2, double w, double tol, int depth) {
  // For a quarter circle w is 0.7071 and k comes to 0.5523. For w = 1 it is 2/3, which reproduces
  // a quadratic exactly.
  const double k = 4 * w / (3 * (1 + w));
  const Pt c1{p0.x + k * (p1.x - p0.x), p0.y + k * (p1.y - p0.y)};
  const Pt c2{p2.x + k * (p1.x - p2.x), p2.y + k * (p1.y - p2.y)};
  const double s = 1 / (1 + w);
  // The conic's own point at its halfway parameter; it becomes the shared end of both halves when
  // the curve is split.
  const Pt mid{(p0.x + 2 * w * p1.x + p2.x) * s * 0.5, (p0.y + 2 * w * p1.y + p2.y) * s * 0.5};
  const double ex = (p0.x + 3 * c1.x + 3 * c2.x + p2.x) / 8 - mid.x;
  const double ey = (p0.y + 3 * c1.y + 3 * c2.y + p2.y) / 8 - mid.y;
  // The depth limit caps one conic at 32 cubics, and also ends the recursion if the error never
  // gets small enough.
  if (depth >= 5 || ex * ex + ey * ey <= tol * tol) {
    cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p2.x, p2.y);
    return;
  }
  // The control points of the two halves, already divided through so that both ends keep weight 1.
  // That leaves one new weight for both, sqrt((1 + w) / 2): 0.7071 becomes 0.9239, and each
  // further split brings it closer to 1.
  const Pt q1{(p0.x + w * p1.x) * s, (p0.y + w * p1.y) * s};
  const Pt q3{(w * p1.x + p2.x) * s, (w * p1.y + p2.y) * s};
  const double nw = std::sqrt(0.5 + w * 0.5);
  ConicTo(cr, p0, q1, mid, nw, tol, depth + 1);
  ConicTo(cr, mid, q3, p2, nw, tol, depth + 1);
}

// A device-sized A8 buffer as a Cairo surface (the buffer must outlive it).
cairo_surface_t* A8Surface(uint8_t* data, int w, int h, int stride) {
  return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_A8, w, h, stride);
}

// A map that only moves by whole pixels (within a 256th), and by how much.
bool WholePixelOffset(const M33& m, int* dx, int* dy) {
  // The scale must be exactly 1, since even a tiny difference would add up to a shift across a
  // wide image.
  if (!m.isScaleTranslate() || m.m[M33::kScaleX] != 1 || m.m[M33::kScaleY] != 1) return false;
  const float tx = m.m[M33::kTransX], ty = m.m[M33::kTransY];
  // Written as a negated test so that NaN is refused too. The limit keeps the rounded values
  // within the range of int.
  if (!(std::fabs(tx) < 1e8f && std::fabs(ty) < 1e8f)) return false;
  // The map goes from device to source, so the result is negated: a translation of -5 puts the
  // image's first pixel at device 5, and dx is 5.
  const float rx = std::round(tx), ry = std::round(ty);
  if (std::fabs(tx - rx) > 1 / 256.0f || std::fabs(ty - ry) > 1 / 256.0f) return false;
  *dx = -Saturate<int>(rx);
  *dy = -Saturate<int>(ry);
  return true;
}

// The path's device bounds, moved by (dx, dy), lie inside the subset: no texel it covers is
// found by a tile mode.
bool WithinSubset(const PathData& path, const M33& m, int dx, int dy, const RECT& subset) {
  // Without points there are no bounds to test, so the caller takes the general route.
  if (path.points.empty()) return false;
  // Control points are tested along with end points. A curve stays within the hull of its points,
  // so this may refuse a path that would fit but does not accept one that reaches outside.
  for (const Point& p : path.points) {
    const Point d = m.map(p.x, p.y);
    const float x = d.x + dx, y = d.y + dy;
    // The small slack absorbs float rounding in the mapping, and the negated form refuses NaN.
    if (!(x >= subset.left - 1e-3f && x <= subset.right + 1e-3f && y >= subset.top - 1e-3f &&
          y <= subset.bottom + 1e-3f)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Replaces the context's current path, using the matrix already set on it. Points and weights are
// read by running indices, so the verbs must agree with both arrays. The tolerance is in the
// path's own units; callers divide a quarter pixel by the matrix scale. The last point is tracked
// because conics need their start, which Cairo is not given separately.
void EmitPath(cairo_t* cr, const PathData& path, float tolerance) {
  size_t pi = 0, wi = 0;
  Pt cur{0, 0};
  cairo_new_path(cr);
  for (uint8_t v : path.verbs) {
    const Point* p = path.points.data() + pi;
    switch (v) {
      case kMove_Verb:
        cairo_move_to(cr, p[0].x, p[0].y);
        cur = {p[0].x, p[0].y};
        break;
      case kLine_Verb:
        cairo_line_to(cr, p[0].x, p[0].y);
        cur = {p[0].x, p[0].y};
        break;
      case kQuad_Verb:
        // A quadratic is a conic of weight 1, for which the first cubic already matches.
        ConicTo(cr, cur, {p[0].x, p[0].y}, {p[1].x, p[1].y}, 1, tolerance, 0);
        cur = {p[1].x, p[1].y};
        break;
      case kConic_Verb: {
        const double w = path.weights[wi++];
        const Pt c{p[0].x, p[0].y}, e{p[1].x, p[1].y};
        ConicTo(cr, cur, c, e, w, tolerance, 0);
        cur = e;
        break;
      }
      case kCubic_Verb:
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        cur = {p[2].x, p[2].y};
        break;
      case kClose_Verb: {
        cairo_close_path(cr);
        double x, y;
        // Closing moves Cairo back to the start of the contour, so a curve that follows without a
        // move must start from there.
        cairo_get_current_point(cr, &x, &y);
        cur = {x, y};
        break;
      }
    }
    // Must advance by exactly as many points as the case above used, or every later verb reads the
    // wrong ones.
    pi += PointsInVerb(v);
  }
}

// The device draws straight into the pixels without taking ownership, so they must outlive it.
// Unsupported formats or sizes give null.
std::unique_ptr<Device> Device::Make(const ImageInfo& info, void* pixels, size_t rowBytes) {
  if (!pixels || info.width <= 0 || info.height <= 0) return nullptr;
  // Cairo's ARGB32 is premultiplied BGRA in memory on little-endian machines.
  if (info.colorType != kBGRA_8888_ColorType ||
      (info.alphaType != kOpaque_AlphaType && info.alphaType != kPremul_AlphaType)) {
    return nullptr;
  }
  // Cairo wants a stride that is a multiple of four and images no larger than 32767 a side; the
  // stride must also fit the int cast below.
  if (rowBytes < size_t(info.width) * 4 || rowBytes % 4 != 0 || rowBytes > INT32_MAX ||
      info.width > 32767 || info.height > 32767) {
    return nullptr;
  }
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                          info.width, info.height, static_cast<int>(rowBytes));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  std::unique_ptr<Device> d(new Device());
  d->info_ = info;
  d->surface_ = s;
  d->cr_ = cairo_create(s);
  // A new device clips to the whole buffer and has no mask.
  d->clip_.bounds = {0, 0, info.width, info.height};
  return d;
}

// Releases only the Cairo objects; the pixel buffer stays with the caller.
Device::~Device() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// The saved clip shares its mask with the current one. That works because combineClip builds a new
// mask each time and never writes into the old one.
void Device::save() { stack_.push_back({matrix_, clip_}); }

// A restore without a matching save does nothing.
void Device::restore() {
  if (stack_.empty()) return;
  matrix_ = stack_.back().matrix;
  clip_ = stack_.back().clip;
  stack_.pop_back();
}

void Device::restoreToCount(int count) {
  while (saveCount() > std::max(count, 1)) restore();
}

// While the rectangle stays a rectangle on whole pixels, only the bounds shrink and no mask has to
// be built, which also lets render draw directly. A rotated rectangle, a difference or a soft edge
// goes through combineClip as a path.
void Device::clipRect(const Rect& r, ClipOp op, bool antiAlias) {
  if (op == ClipOp::kIntersect && matrix_.rectStaysRect()) {
    const Rect dr = matrix_.mapRect(r);
    const RECT snapped = RoundNearest(dr);
    const bool aligned = snapped.left == dr.left && snapped.top == dr.top &&
                         snapped.right == dr.right && snapped.bottom == dr.bottom;
    // An anti-aliased rectangle may take the short way only if rounding changed nothing; otherwise
    // its partly covered edge pixels would be lost.
    if (!antiAlias || aligned) {
      clip_.bounds = Intersect(clip_.bounds, snapped);
      return;
    }
  }
  PathData p;
  p.moveTo(r.left, r.top);
  p.lineTo(r.right, r.top);
  p.lineTo(r.right, r.bottom);
  p.lineTo(r.left, r.bottom);
  p.close();
  combineClip(p, matrix_, op, antiAlias);
}

void Device::clipPath(const PathData& path, ClipOp op, bool antiAlias) {
  combineClip(path, matrix_, op, antiAlias);
}

// The region is already in device space, so the current matrix plays no part. A single rectangle,
// one band with one span, only narrows the bounds.
void Device::clipRegion(const RegionData& region, ClipOp op) {
  if (op == ClipOp::kIntersect && region.bands.size() <= 1 &&
      (region.bands.empty() || region.bands[0].spans.size() == 1)) {
    clip_.bounds = Intersect(clip_.bounds, region.bounds());
    return;
  }
  PathData p;
  for (const RECT& r : region.rects()) {
    p.moveTo(float(r.left), float(r.top));
    p.lineTo(float(r.right), float(r.top));
    p.lineTo(float(r.right), float(r.bottom));
    p.lineTo(float(r.left), float(r.bottom));
    p.close();
  }
  // Identity matrix and hard edges, because region edges are whole device pixels.
  combineClip(p, M33(), op, false);
}

// Narrows the clip by a shape in three steps: draw the shape's coverage into a new mask the size
// of the canvas, multiply in the old clip, then shrink the bounds to the pixels left. A shape with
// a non-finite point leaves the clip as it was.
void Device::combineClip(const PathData& path, const M33& m, ClipOp op, bool antiAlias) {
  if (Empty(clip_.bounds)) return;
  for (const Point& p : path.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  }
  const int w = info_.width, h = info_.height;
  auto mask = std::make_shared<ClipMask>();
  mask->stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  if (!mask->a8.allocate(size_t(mask->stride) * h)) {
    // Without memory for the mask nothing more can be drawn inside the clip.
    clip_.bounds = {0, 0, 0, 0};
    clip_.mask.reset();
    return;
  }
  // The shape's coverage first.
  cairo_surface_t* s = A8Surface(mask->a8.data(), w, h, mask->stride);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  // Bit 1 of the fill type inverts the shape, and bit 0 picks even-odd over winding.
  const bool inverse = static_cast<int>(path.fillType) & 2;
  cairo_set_fill_rule(
      cr, static_cast<int>(path.fillType) & 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  // An inverse shape starts from full coverage and has its inside cleared. Cairo's default source
  // is opaque black, so no colour needs setting for either step.
  if (inverse) {
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  }
  SetCairoMatrix(cr, m, 0, 0);
  EmitPath(cr, path, 0.25f / MaxScale(m));
  // Cairo has already turned the path into device coordinates, so resetting the matrix does not
  // move it.
  cairo_identity_matrix(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  // The loops below read the bytes directly, so Cairo must finish its writes first.
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  // Then combined with the current clip: multiplied in, or its complement multiplied in.
  const RECT b = clip_.bounds;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = mask->a8.data() + size_t(y) * mask->stride;
    const uint8_t* old =
        clip_.mask ? clip_.mask->a8.data() + size_t(y) * clip_.mask->stride : nullptr;
    for (int x = 0; x < w; ++x) {
      const bool in = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
      // Without an old mask, everything inside the bounds counts as fully visible; outside them
      // nothing does, whatever the old mask holds.
      const unsigned o = in ? (old ? old[x] : 255) : 0;
      const unsigned c = op == ClipOp::kIntersect ? row[x] : 255 - row[x];
      // The rounding keeps full coverage full, as 255 times 255 gives back 255. Two half-covered
      // values of 128 give (16384 + 127) / 255 = 64.
      row[x] = static_cast<uint8_t>((o * c + 127) / 255);
    }
  }
  // Starts reversed, so the first visible pixel sets all four edges and a mask with none stays
  // empty. Right and bottom are one past the last pixel.
  RECT nb{w, h, 0, 0};
  for (int y = b.top; y < b.bottom; ++y) {
    const uint8_t* row = mask->a8.data() + size_t(y) * mask->stride;
    for (int x = b.left; x < b.right; ++x) {
      if (!row[x]) continue;
      nb.left = std::min<int32_t>(nb.left, x);
      nb.right = std::max<int32_t>(nb.right, x + 1);
      nb.top = std::min<int32_t>(nb.top, y);
      nb.bottom = std::max<int32_t>(nb.bottom, y + 1);
    }
  }
  clip_.bounds = Empty(nb) ? RECT{0, 0, 0, 0} : nb;
  clip_.mask = mask;
}

// Fills the clip's bounds; render applies the mask, if there is one. The rectangle is taken back
// through the inverse matrix so that draw maps it onto the same pixels while the shader stays in
// user space. A matrix without an inverse draws nothing.
void Device::fillClip(const DrawSpec& spec, const Source& src) {
  const RECT& b = clip_.bounds;
  if (Empty(b)) return;
  PathData p;
  p.moveTo(float(b.left), float(b.top));
  p.lineTo(float(b.right), float(b.top));
  p.lineTo(float(b.right), float(b.bottom));
  p.lineTo(float(b.left), float(b.bottom));
  p.close();
  // The clip is in device space, and the shader in user space.
  const M33 saved = matrix_;
  DrawSpec s = spec;
  s.style = DrawSpec::kFill;
  // The edges are whole pixels, so hard edges keep the rounding of the trip through the inverse
  // from softening them.
  s.antiAlias = false;
  M33 inv;
  if (!saved.invert(&inv)) return;
  PathData user = p;
  user.mapPoints(inv);
  drawPath(user, s, src);
}

void Device::drawPath(const PathData& path, const DrawSpec& spec, const Source& src) {
  draw(path, nullptr, spec, src);
}

void Device::drawGlyphs(const GlyphRun& run, const DrawSpec& spec, const Source& src) {
  if (!run.face || run.glyphs.empty() || run.bounds.isEmpty()) return;
  // The run's box stands in for the outline when the drawing area is worked out.
  PathData box;
  // Two corners are enough, as draw only takes the smallest and largest coordinates of this path
  // and render draws the run itself.
  box.moveTo(run.bounds.left, run.bounds.top);
  box.lineTo(run.bounds.right, run.bounds.bottom);
  draw(box, &run, spec, src);
}

// Works out what a draw can touch, turns an image shader into an image source, and then either
// renders to the canvas or goes through a blurred layer.
void Device::draw(const PathData& path, const GlyphRun* run, const DrawSpec& spec,
                  const Source& srcIn) {
  if (Empty(clip_.bounds)) return;
  // Strokes and text ignore the inverse bit; only a plain fill can cover the outside of its path.
  const bool inverse =
      !run && spec.style == DrawSpec::kFill && (static_cast<int>(path.fillType) & 2);
  // An empty path still matters when inverted, since it then covers the whole clip.
  if (path.verbs.empty() && !inverse) return;
  // Non-finite coordinates draw nothing (and would leave Cairo's context in an error state).
  for (const Point& p : path.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  }
  // An inverse fill reaches everywhere, so it keeps the whole clip as its area.
  RECT area = clip_.bounds;
  if (!inverse) {
    Rect b{};
    bool first = true;
    for (const Point& p : path.points) {
      if (first) {
        b = {p.x, p.y, p.x, p.y};
        first = false;
      }
      b = {std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x),
           std::max(b.bottom, p.y)};
    }
    if (spec.style != DrawSpec::kFill) {
      // Miter joins reach up to four half widths out.
      const float out = spec.strokeWidth > 0 ? spec.strokeWidth * 2 : 0;
      b = {b.left - out, b.top - out, b.right + out, b.bottom + out};
    }
    Rect db = matrix_.mapRect(b);
    // Two pixels of slack cover soft edges and hairlines. A hairline is one device pixel wide
    // whatever the matrix, and with a miter limit of 4 its joins reach at most 4 x 0.5 = 2 pixels
    // out.
    db = {db.left - 2, db.top - 2, db.right + 2, db.bottom + 2};
    area = Intersect(area, RoundOut(db));
  }
  const int margin = std::max(BlurRadius(spec.blurX), BlurRadius(spec.blurY));
  if (margin == 0 && Empty(area)) return;

  Source src = srcIn;
  if (src.shader && src.shader->kind == ShaderDef::Kind::kImage) {
    // Image shaders are sampled by the layer, per axis tile mode.
    src.image = AsPremulBgra(src.shader->image);
    if (!src.image) return;
    src.imageSpec.subset = {0, 0, src.image->info.width, src.image->info.height};
    src.imageSpec.tileX = src.shader->tileX;
    src.imageSpec.tileY = src.shader->tileY;
    src.imageSpec.sampling = src.shader->sampling;
    M33 inv;
    if (!src.shader->local.invert(&inv)) return;
    // This still maps from the drawing's user space; render adds the inverse of its matrix to
    // start from device pixels.
    src.imageSpec.dstToSrc = inv;
    src.imageSpec.alpha = src.a;
    src.shader.reset();
  }
  const Target main{surface_, 0, 0};
  if (margin == 0) {
    render(main, clip_.bounds, clip_.mask.get(), matrix_, path, run, spec, src, area);
    return;
  }
  // Blurred: draw into a transparent layer around the shape, blur it, then composite the
  // layer through the clip.
  RECT shapeArea = area;
  if (!inverse) {
    // The area was cut to the clip above, so one margin is added back for shape pixels just
    // outside that blur inwards. With a clip and area of 0..100 and a margin of 10, the shape area
    // is -10..110, the layer -20..120, and the cut below brings it back to -10..110.
    shapeArea = {area.left - margin, area.top - margin, area.right + margin, area.bottom + margin};
  }
  RECT layerArea{shapeArea.left - margin, shapeArea.top - margin, shapeArea.right + margin,
                 shapeArea.bottom + margin};
  // Only what lies within the kernel's reach of the clip can blur into it.
  layerArea = Intersect(layerArea, {clip_.bounds.left - margin, clip_.bounds.top - margin,
                                    clip_.bounds.right + margin, clip_.bounds.bottom + margin});
  if (Empty(layerArea)) return;
  const int lw = layerArea.right - layerArea.left, lh = layerArea.bottom - layerArea.top;
  cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, lw, lh);
  if (cairo_surface_status(layer) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(layer);
    return;
  }
  DrawSpec inner = spec;
  // The layer starts transparent and takes the shape plainly. The caller's blend mode is used
  // once, when the layer is composited.
  inner.blend = BlendMode::kSrcOver;
  inner.blurX = inner.blurY = 0;
  // No clip mask here: clipping before the blur would soften the clip's edge into the picture. The
  // clip is applied to the blurred result instead.
  render({layer, layerArea.left, layerArea.top}, layerArea, nullptr, matrix_, path, run, inner, src,
         layerArea);
  // Cairo must finish writing before the blur touches the bytes, and must be told afterwards that
  // they changed.
  cairo_surface_flush(layer);
  GaussianBlur(cairo_image_surface_get_data(layer), lw, lh,
               size_t(cairo_image_surface_get_stride(layer)), spec.blurX, spec.blurY);
  cairo_surface_mark_dirty(layer);
  RasterImage li;
  li.info = {lw, lh, kBGRA_8888_ColorType, kPremul_AlphaType};
  li.rowBytes = size_t(cairo_image_surface_get_stride(layer));
  li.pixels = cairo_image_surface_get_data(layer);
  Source ls;
  // The image lives on the stack and its pixels belong to the layer, so the deleter does nothing.
  // This pointer must not be kept beyond the render call below.
  ls.image = std::shared_ptr<const RasterImage>(&li, [](const RasterImage*) {});
  ls.imageSpec.subset = {0, 0, lw, lh};
  // Device to layer pixels: with the layer starting at 90, device 95 reads layer pixel 5.
  ls.imageSpec.dstToSrc = M33::Translate(-float(layerArea.left), -float(layerArea.top));
  PathData rect;
  rect.moveTo(float(layerArea.left), float(layerArea.top));
  rect.lineTo(float(layerArea.right), float(layerArea.top));
  rect.lineTo(float(layerArea.right), float(layerArea.bottom));
  rect.lineTo(float(layerArea.left), float(layerArea.bottom));
  rect.close();
  DrawSpec comp;
  comp.blend = spec.blend;
  // The layer is already in device space, hence the identity matrix. This is where the clip
  // rectangle, the mask and the caller's blend take effect.
  render(main, clip_.bounds, clip_.mask.get(), M33(), rect, nullptr, comp, ls,
         Intersect(layerArea, clip_.bounds));
  cairo_surface_destroy(layer);
}

// Draws one shape onto one surface. The clip rectangle and the area are in device coordinates, and
// the target's origin says which device pixel its surface starts at, so the canvas and a layer
// share this code. The area bounds the sampled image and the coverage buffer.
void Device::render(const Target& t, const RECT& clipRect, const ClipMask* mask, const M33& m,
                    const PathData& path, const GlyphRun* run, const DrawSpec& spec,
                    const Source& src, const RECT& area) {
  if (Empty(area)) return;
  const bool inverse =
      !run && spec.style == DrawSpec::kFill && (static_cast<int>(path.fillType) & 2);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  // An image is either the source as it is, at a whole-pixel offset (its first pixel at
  // device texelX, texelY), or sampled once per device pixel of the area.
  cairo_surface_t* texels = nullptr;
  cairo_surface_t* sampled = nullptr;
  int texelX = 0, texelY = 0;
  const float imageAlpha = src.image ? std::clamp(src.imageSpec.alpha, 0.0f, 1.0f) : 1;
  if (src.image) {
    M33 inv;
    const bool invertible = m.invert(&inv);
    // Right to left: device to user space, then user space to the source image.
    const M33 toSrc = M33::Concat(src.imageSpec.dstToSrc, inv);
    // Direct use needs a plain fill on whole pixels that stays inside the image, so neither
    // filtering nor tiling comes into it. Partial alpha is allowed only for source-over, where
    // fading by coverage equals fading the source; other modes would give a different result.
    // WholePixelOffset must come before WithinSubset, which uses the offsets it sets.
    if (invertible && !run && !inverse && spec.style == DrawSpec::kFill &&
        !src.imageSpec.sampling.useCubic &&
        (spec.blend == BlendMode::kSrcOver || imageAlpha >= 1) &&
        WholePixelOffset(toSrc, &texelX, &texelY) &&
        WithinSubset(path, m, -texelX, -texelY, src.imageSpec.subset)) {
      const RasterImage& img = *src.image;
      texels =
          cairo_image_surface_create_for_data(const_cast<uint8_t*>(img.pixels), CAIRO_FORMAT_ARGB32,
                                              img.info.width, img.info.height, int(img.rowBytes));
      if (cairo_surface_status(texels) != CAIRO_STATUS_SUCCESS) {
        // Not fatal: with texels null again, the image is sampled instead.
        cairo_surface_destroy(texels);
        texels = nullptr;
      }
    }
    if (!texels) {
      sampled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, aw, ah);
      if (cairo_surface_status(sampled) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(sampled);
        return;
      }
      cairo_surface_flush(sampled);
      // A matrix without an inverse leaves the fresh surface transparent.
      if (invertible) {
        SampleSpec ss = src.imageSpec;
        ss.dstToSrc = toSrc;
        SampleInto(*src.image, ss,
                   reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(sampled)),
                   size_t(cairo_image_surface_get_stride(sampled)), area.left, area.top, area);
      }
      cairo_surface_mark_dirty(sampled);
    }
  }
  // Every return from here on must call this, since nothing else frees the image surfaces.
  auto releaseImage = [&] {
    if (sampled) cairo_surface_destroy(sampled);
    if (texels) cairo_surface_destroy(texels);
  };
  // The canvas keeps one context for its own surface; layers get a fresh one.
  const bool onMain = t.surface == surface_;
  cairo_t* cr = onMain ? cr_ : cairo_create(t.surface);
  // Paired with cairo_restore on each way out, so the clip, operator, source and matrix set below
  // do not leak into the next draw.
  if (onMain) cairo_save(cr);
  // Cairo ties a source to the matrix in force when it is set. The matrix is therefore set first
  // here, and shape may change it afterwards without moving the image or gradient.
  auto setSource = [&](cairo_t* c) {
    if (texels) {
      cairo_identity_matrix(c);
      cairo_set_source_surface(c, texels, texelX - t.originX, texelY - t.originY);
    } else if (sampled) {
      cairo_identity_matrix(c);
      cairo_set_source_surface(c, sampled, area.left - t.originX, area.top - t.originY);
    } else if (src.shader) {
      const ShaderDef& sh = *src.shader;
      SetCairoMatrix(c, M33::Concat(m, sh.local), t.originX, t.originY);
      cairo_pattern_t* p =
          sh.kind == ShaderDef::Kind::kRadialGradient
              ? cairo_pattern_create_radial(sh.focal.x, sh.focal.y, 0, sh.p0.x, sh.p0.y, sh.radius)
              : cairo_pattern_create_linear(sh.p0.x, sh.p0.y, sh.p1.x, sh.p1.y);
      for (size_t i = 0; i < sh.colors.size(); ++i) {
        const uint32_t c32 = sh.colors[i];
        // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF0000 is
        // full red at alpha 128 / 255, about 0.5, and is then scaled by the paint's alpha. Each
        // colour needs a position at the same index.
        cairo_pattern_add_color_stop_rgba(p, sh.positions[i], (c32 >> 16 & 255) / 255.0,
                                          (c32 >> 8 & 255) / 255.0, (c32 & 255) / 255.0,
                                          (c32 >> 24) / 255.0 * src.a);
      }
      static const cairo_extend_t kExtend[] = {CAIRO_EXTEND_PAD, CAIRO_EXTEND_REPEAT,
                                               CAIRO_EXTEND_REFLECT, CAIRO_EXTEND_NONE};
      cairo_pattern_set_extend(p, kExtend[static_cast<int>(sh.tile) & 3]);
      cairo_set_source(c, p);
      // The context holds its own reference, so the pattern lives on as long as it is the source.
      cairo_pattern_destroy(p);
    } else {
      cairo_set_source_rgba(c, src.r, src.g, src.b, src.a);
    }
  };
  // (ox, oy): the device position of the surface's first pixel.
  auto shape = [&](cairo_t* c, int ox, int oy) {
    // Used for both the visible surface and the coverage buffer, so it sets shape state only and
    // leaves source and operator to the caller.
    cairo_set_antialias(c, spec.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(c, static_cast<int>(path.fillType) & 1 ? CAIRO_FILL_RULE_EVEN_ODD
                                                               : CAIRO_FILL_RULE_WINDING);
    SetCairoMatrix(c, m, ox, oy);
    const bool fill = spec.style != DrawSpec::kStroke;
    const bool stroke = spec.style != DrawSpec::kFill;
    if (run) {
      // Text takes its edging from the font, not from the paint.
      cairo_font_options_t* fo = cairo_font_options_create();
      cairo_font_options_set_antialias(fo, run->antialias);
      cairo_font_options_set_hint_style(fo, run->hinting);
      cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
      cairo_set_font_options(c, fo);
      cairo_font_options_destroy(fo);
      cairo_set_font_face(c, run->face);
      cairo_set_font_matrix(c, &run->fontMatrix);
      // Cairo keeps a bitmap of every glyph it shows, as large as the glyph on the device:
      // large text is filled from its outlines instead.
      if (!stroke &&
          MaxScale(m) * std::max(std::fabs(run->fontMatrix.xx), std::fabs(run->fontMatrix.yy)) <=
              kMaxBitmapGlyph) {
        cairo_set_antialias(c, run->antialias);
        cairo_show_glyphs(c, run->glyphs.data(), int(run->glyphs.size()));
        return;
      }
      // Stroked or large text continues as a path like any other shape: a font of size 100 at
      // scale 3 is 300 pixels, above the limit of 256.
      cairo_glyph_path(c, run->glyphs.data(), int(run->glyphs.size()));
    } else {
      EmitPath(c, path, 0.25f / MaxScale(m));
    }
    if (fill) {
      cairo_identity_matrix(c);
      // Only the direct route fades here; on the coverage route c is a different context and the
      // alpha is multiplied into the coverage instead. The clip this sets goes away with the
      // restore, or with the layer's context.
      if (texels && imageAlpha < 1 && c == cr) {
        // The image's alpha applies through the shape, as a clip.
        // Cairo keeps 16 bits of the alpha and takes the high byte: a whole 255th stays
        // what the sampled path would have drawn.
        cairo_clip(c);
        cairo_paint_with_alpha(c, std::lround(imageAlpha * 255) / 255.0);
      } else {
        // A shape that is also stroked needs its path kept for the stroke below.
        stroke ? cairo_fill_preserve(c) : cairo_fill(c);
      }
    }
    if (stroke) {
      static const cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                               CAIRO_LINE_CAP_SQUARE};
      cairo_set_line_cap(c, kCaps[std::clamp(spec.cap, 0, 2)]);
      cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
      cairo_set_miter_limit(c, 4);
      if (spec.strokeWidth > 0) {
        // The pen follows the matrix in force when stroking, and the fill may have reset it.
        // Setting it again makes the width count in user units, so an uneven scale also stretches
        // the line.
        SetCairoMatrix(c, m, ox, oy);
        cairo_set_line_width(c, spec.strokeWidth);
      } else {
        // A hairline is one device pixel wide whatever the matrix.
        cairo_identity_matrix(c);
        cairo_set_line_width(c, 1);
      }
      cairo_stroke(c);
    }
  };
  // A rectangle is a clip Cairo can apply by itself; a mask or an inverse fill needs the coverage
  // buffer.
  const bool direct = !mask && !inverse;
  if (direct) {
    // A clip that covers the whole surface would cut nothing, so it is not set.
    const bool whole = clipRect.left <= t.originX && clipRect.top <= t.originY &&
                       clipRect.right >= t.originX + cairo_image_surface_get_width(t.surface) &&
                       clipRect.bottom >= t.originY + cairo_image_surface_get_height(t.surface);
    if (!whole) {
      cairo_rectangle(cr, clipRect.left - t.originX, clipRect.top - t.originY,
                      clipRect.right - clipRect.left, clipRect.bottom - clipRect.top);
      cairo_clip(cr);
    }
    cairo_set_operator(cr, Operator(spec.blend));
    setSource(cr);
    shape(cr, t.originX, t.originY);
  } else {
    // Coverage of the shape over the area, multiplied by the clip, used as the mask.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, aw);
    HeapBuffer<uint8_t> cov;
    if (!cov.allocate(size_t(stride) * ah)) {
      // Undoes what was set up so far, so a failed allocation drops this draw and leaves the
      // context usable for the next.
      if (onMain) cairo_restore(cr);
      if (!onMain) cairo_destroy(cr);
      releaseImage();
      return;
    }
    // An image drawn as it is takes its alpha with the coverage.
    const unsigned alpha255 = texels ? unsigned(std::lround(imageAlpha * 255)) : 255;
    cairo_surface_t* cs = A8Surface(cov.data(), aw, ah, stride);
    cairo_t* cc = cairo_create(cs);
    // As in combineClip, the buffer starts covered and the shape is cut out of it.
    if (inverse) {
      cairo_paint(cc);
      cairo_set_operator(cc, CAIRO_OPERATOR_CLEAR);
    }
    cairo_set_source_rgba(cc, 0, 0, 0, 1);
    // The coverage surface starts at the area, not at the target's origin.
    shape(cc, area.left, area.top);
    cairo_destroy(cc);
    cairo_surface_flush(cs);
    for (int y = 0; y < ah; ++y) {
      uint8_t* row = cov.data() + size_t(y) * stride;
      const int dy = area.top + y;
      for (int x = 0; x < aw; ++x) {
        const int dx = area.left + x;
        const bool in = dx >= clipRect.left && dx < clipRect.right && dy >= clipRect.top &&
                        dy < clipRect.bottom;
        unsigned c = in ? row[x] : 0;
        // The mask is addressed by canvas position, so it can only go with the canvas as target;
        // layers pass null. Coverage 200 under mask 128 gives (25600 + 127) / 255 = 100.
        if (mask && c) c = (c * mask->a8[size_t(dy) * mask->stride + dx] + 127) / 255;
        // Follows the clip: coverage 100 at alpha 128 gives (12800 + 127) / 255 = 50.
        if (alpha255 < 255 && c) c = (c * alpha255 + 127) / 255;
        row[x] = static_cast<uint8_t>(c);
      }
    }
    // The bytes were changed behind Cairo's back, so it must drop anything it remembers about
    // them.
    cairo_surface_mark_dirty(cs);
    cairo_set_operator(cr, Operator(spec.blend));
    setSource(cr);
    // A gradient source leaves its own matrix behind, and the mask must be placed in plain surface
    // pixels.
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, cs, area.left - t.originX, area.top - t.originY);
    cairo_surface_destroy(cs);
  }
  if (onMain) {
    cairo_restore(cr);
    // A Cairo error is sticky: start again with a fresh context rather than draw nothing.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(cr_);
      cr_ = cairo_create(surface_);
    }
  } else {
    cairo_destroy(cr);
  }
  releaseImage();
  // Puts finished pixels into the buffer for code that reads it directly, such as the blur or the
  // owner of the canvas.
  cairo_surface_flush(t.surface);
}

// The flush comes first so that the image is made from bytes holding everything drawn so far.
std::shared_ptr<const RasterImage> Device::snapshot() const {
  cairo_surface_flush(surface_);
  ImageInfo i = info_;
  return RasterImage::Make(i, cairo_image_surface_get_data(surface_),
                           size_t(cairo_image_surface_get_stride(surface_)), nullptr);
}

}  // namespace qvr::detail
