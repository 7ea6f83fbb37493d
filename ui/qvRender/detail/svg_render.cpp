#include "ui/qvRender/detail/svg_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/detail/saturate.h"
#include "ui/qvRender/log_print.h"

namespace qvr::detail {

namespace {

constexpr int kMaxRenderDepth = 64;  // also ends use chains that lead back to themselves
constexpr int kMaxGradientChain = 8;
constexpr SVGLength kPct0{0, SVGLength::kPercentage}, kPct50{50, SVGLength::kPercentage},
    kPct100{100, SVGLength::kPercentage};
enum Axis { kX = 0, kY = 1, kOther = 2 };

// Without a budget (a gradient asked for its paint alone) nothing is counted.
bool Spend(SvgBudget* b, SvgBudget::Kind kind, double units) { return SpendSvg(b, kind, units); }

bool SpendLayer(SvgBudget* b, int64_t pixels) {
  if (b->failed) return false;
  b->layerPixels -= pixels;
  if (b->layerPixels < 0) b->failed = true;
  return !b->failed;
}

// The stops of a gradient paint; 0 for a colour.
size_t GradientStops(const Paint& p) {
  const auto* shader = dynamic_cast<const ShaderImpl_Sk*>(p.shader.get());
  return shader && shader->def() ? shader->def()->colors.size() : 0;
}

// A fill or stroke over `pixels` device pixels: pixman looks up the stops of a gradient at
// every pixel it paints.
bool SpendPaint(SvgBudget* b, const Paint& p, int64_t pixels) {
  if (!Spend(b, SvgBudget::kElements, SvgBudget::kDraw)) return false;
  const size_t stops = GradientStops(p);
  if (stops == 0) return Spend(b, SvgBudget::kPixels, SvgBudget::kPixel * double(pixels));
  return Spend(
      b, SvgBudget::kGradients,
      double(pixels) * (SvgBudget::kGradientPixel + SvgBudget::kStopPixel * double(stops)));
}

SVGLength LengthAttr(const SvgElement& e, const char* name, SVGLength fallback) {
  const SVGLength* l = e.value<SVGLength>(name);
  return l ? *l : fallback;
}

float Len(const SvgElement& e, const char* name, const SVGLengthContext& lc, int axis,
          float fallback = 0) {
  return ResolveSvgLength(LengthAttr(e, name, {fallback, SVGLength::kNumber}), lc, axis);
}

float NumberAttr(const SvgElement& e, const char* name, float fallback) {
  const float* f = e.value<float>(name);
  return f ? *f : fallback;
}

bool HasGeometry(int32_t tag) {
  switch (tag) {
    case kSvgRect:
    case kSvgCircle:
    case kSvgEllipse:
    case kSvgLine:
    case kSvgPath:
    case kSvgPolygon:
    case kSvgPolyline:
      return true;
    default:
      return false;
  }
}

bool IsContainer(int32_t tag) { return tag == kSvgG || tag == kSvgSvg; }

M33 TransformOf(const SvgElement& e) {
  const M33* m = e.value<M33>("transform");
  return m ? *m : M33{};
}

// The shape's outline in its own coordinates; null when it has none to draw.
std::shared_ptr<PathImpl_Sk> ShapePath(const SvgElement& e, const SVGLengthContext& lc) {
  auto p = PathImpl_Sk::Create();
  switch (e.tag) {
    case kSvgRect: {
      const float x = Len(e, "x", lc, kX), y = Len(e, "y", lc, kY);
      const float w = Len(e, "width", lc, kX), h = Len(e, "height", lc, kY);
      if (!(w > 0 && h > 0)) return nullptr;
      const bool hasRx = e.attr("rx"), hasRy = e.attr("ry");
      float rx = Len(e, "rx", lc, kX), ry = Len(e, "ry", lc, kY);
      if (hasRx && !hasRy) ry = rx;
      if (hasRy && !hasRx) rx = ry;
      rx = std::clamp(rx, 0.0f, w / 2);
      ry = std::clamp(ry, 0.0f, h / 2);
      if (rx > 0 && ry > 0) {
        p->addRoundRect(Rect{x, y, x + w, y + h}, rx, ry, PathDirection::kCW);
      } else {
        p->addRect(Rect{x, y, x + w, y + h}, PathDirection::kCW, 0);
      }
      break;
    }
    case kSvgCircle: {
      const float r = Len(e, "r", lc, kOther);
      if (!(r > 0)) return nullptr;
      p->addCircle(Len(e, "cx", lc, kX), Len(e, "cy", lc, kY), r, PathDirection::kCW);
      break;
    }
    case kSvgEllipse: {
      const float cx = Len(e, "cx", lc, kX), cy = Len(e, "cy", lc, kY);
      const float rx = Len(e, "rx", lc, kX), ry = Len(e, "ry", lc, kY);
      if (!(rx > 0 && ry > 0)) return nullptr;
      p->addOval(Rect{cx - rx, cy - ry, cx + rx, cy + ry}, PathDirection::kCW);
      break;
    }
    case kSvgLine:
      p->moveTo(Len(e, "x1", lc, kX), Len(e, "y1", lc, kY));
      p->lineTo(Len(e, "x2", lc, kX), Len(e, "y2", lc, kY));
      break;
    case kSvgPolygon:
    case kSvgPolyline:
    case kSvgPath:
      // Parsed with the document; the copy takes the fill rule of this drawing.
      if (!e.outline) return nullptr;
      p->addPath(e.outline, AddPathMode::kAppend);
      break;
    default:
      return nullptr;
  }
  if (p->isEmpty()) return nullptr;
  return p;
}

uint32_t ResolveColor(const SVGColor& c, const SvgContext& ctx) {
  if (c.vars && ctx.colors) {
    for (const std::string& name : *c.vars) {
      auto it = ctx.colors->find(name);
      if (it != ctx.colors->end()) return it->second;
    }
  }
  return c.argb;
}

Paint ColorPaint(uint32_t argb, float alpha) {
  Paint p(argb);
  p.color.a *= std::clamp(alpha, 0.0f, 1.0f);
  p.setAntiAlias(true);
  return p;
}

bool MakePaint(const SvgPaintValue& v, const SvgState& st, const SvgContext& ctx, const Rect& bbox,
               float alpha, Paint* out) {
  SvgPaintValue::Kind kind = v.kind;
  if (kind == SvgPaintValue::kUrl) {
    if (!Spend(ctx.budget, SvgBudget::kBytes, SvgBudget::kByte * double(v.url.size()))) {
      return false;
    }
    const SvgElement* server = nullptr;
    if (ctx.ids && !v.url.empty()) {
      auto it = ctx.ids->find(v.url);
      if (it != ctx.ids->end()) server = it->second.get();
    }
    if (server && (server->tag == kSvgLinearGradient || server->tag == kSvgRadialGradient)) {
      return SvgGradientPaint(*server, ctx, st, bbox, alpha, out);
    }
    if (!v.hasFallback) return false;
    kind = v.fallback;
  }
  switch (kind) {
    case SvgPaintValue::kColor:
      *out = ColorPaint(ResolveColor(v.color, ctx), alpha);
      return true;
    case SvgPaintValue::kCurrentColor:
      *out = ColorPaint(st.color, alpha);
      return true;
    default:
      return false;
  }
}

// Folds the element's presentation attributes, parsed with the document, into the inherited
// state.
void Apply(const SvgElement& e, const SvgContext& ctx, SvgState* st) {
  for (const auto& [name, a] : e.attrs) {
    const SvgValue& v = a.value;
    const char* n = name.c_str();
    if (const auto* paint = std::get_if<SvgPaintValue>(&v)) {
      if (std::strcmp(n, "fill") == 0) st->fill = *paint;
      if (std::strcmp(n, "stroke") == 0) st->stroke = *paint;
    } else if (const float* f = std::get_if<float>(&v)) {
      if (std::strcmp(n, "fill-opacity") == 0) st->fillOpacity = std::clamp(*f, 0.0f, 1.0f);
      if (std::strcmp(n, "stroke-opacity") == 0) st->strokeOpacity = std::clamp(*f, 0.0f, 1.0f);
    } else if (const int* k = std::get_if<int>(&v)) {
      if (std::strcmp(n, "fill-rule") == 0) st->fillRule = *k;
      if (std::strcmp(n, "stroke-linecap") == 0) st->lineCap = *k;
      if (std::strcmp(n, "visibility") == 0) st->visibility = *k;
    } else if (const auto* l = std::get_if<SVGLength>(&v)) {
      if (std::strcmp(n, "stroke-width") == 0) st->strokeWidth = *l;
    } else if (const auto* c = std::get_if<SVGColor>(&v)) {
      if (std::strcmp(n, "color") == 0) st->color = ResolveColor(*c, ctx);
    }
  }
}

float Opacity(const SvgElement& e) { return std::clamp(NumberAttr(e, "opacity", 1), 0.0f, 1.0f); }

// The canvas's clip in device pixels, within its surface.
RECT DeviceClip(Canvas* canvas) {
  const ImageInfo info = canvas->imageInfo();
  canvas->save();
  canvas->resetMatrix();
  const Rect c = canvas->getLocalClipBounds();  // one pixel wider on each side
  canvas->restore();
  if (c.isEmpty()) return {0, 0, 0, 0};
  return {std::max(0, Saturate<int32_t>(c.left) + 1), std::max(0, Saturate<int32_t>(c.top) + 1),
          std::min(info.width, Saturate<int32_t>(c.right) - 1),
          std::min(info.height, Saturate<int32_t>(c.bottom) - 1)};
}

RECT Intersect(const RECT& a, const Rect& b) {
  if (!(b.left <= b.right && b.top <= b.bottom)) return {0, 0, 0, 0};  // NaN included
  // Bounds far outside any surface clamp before the integer conversion.
  auto clamp = [](float v) { return Saturate<int32_t>(std::clamp(v, -1e8f, 1e8f)); };
  RECT r{std::max(a.left, clamp(std::floor(b.left))), std::max(a.top, clamp(std::floor(b.top))),
         std::min(a.right, clamp(std::ceil(b.right))),
         std::min(a.bottom, clamp(std::ceil(b.bottom)))};
  if (r.left >= r.right || r.top >= r.bottom) return {0, 0, 0, 0};
  return r;
}

int64_t Area(const RECT& r) { return int64_t(r.right - r.left) * (r.bottom - r.top); }

void Unite(Rect* acc, const Rect& r) {
  *acc = acc->isEmpty() ? r
                        : Rect{std::min(acc->left, r.left), std::min(acc->top, r.top),
                               std::max(acc->right, r.right), std::max(acc->bottom, r.bottom)};
}

// Draws through a transparent layer, composited at the opacity. The layer covers what the
// drawing reaches (measured first, without drawing) within the canvas's clip.
template <typename Draw>
void WithOpacity(const SvgContext& ctx, float opacity, Draw draw) {
  if (opacity >= 1 || ctx.measure) {
    if (opacity > 0) draw(ctx);
    return;
  }
  if (opacity <= 0) return;
  Rect reach;
  SvgContext probe = ctx;
  probe.measure = &reach;
  draw(probe);
  const RECT area = Intersect(ctx.clip, reach);
  // A layer is cleared, drawn into and composited.
  if (Area(area) == 0 || !SpendLayer(ctx.budget, Area(area)) ||
      !Spend(ctx.budget, SvgBudget::kPixels, 2 * SvgBudget::kPixel * double(Area(area)))) {
    return;
  }
  auto layer = Bitmap::Make();
  if (!layer->tryAllocN32Pixels(area.right - area.left, area.bottom - area.top, false)) {
    ctx.budget->failed = true;
    return;
  }
  {
    auto c = Canvas::MakeRasterDirect(layer->info(), layer->getPixels(), layer->rowBytes());
    c->setMatrix(MatrixImpl_Sk::Create(
        M33::Concat(M33::Translate(-area.left, -area.top), ToM33(*ctx.canvas->getTotalMatrix()))));
    SvgContext inner = ctx;
    inner.canvas = c.get();
    inner.clip = {0, 0, area.right - area.left, area.bottom - area.top};
    draw(inner);
  }
  if (ctx.budget->failed) return;
  layer->setImmutable();
  Paint p;
  p.color.a = opacity;
  ctx.canvas->save();
  ctx.canvas->resetMatrix();
  ctx.canvas->drawImage(layer->asImage(), float(area.left), float(area.top), SamplingOptions{}, &p);
  ctx.canvas->restore();
}

M33 ViewBoxMatrix(const Rect& vb, float w, float h, const SVGPreserveAspectRatio& par) {
  float sx = w / vb.width(), sy = h / vb.height();
  if (par.align != SVGPreserveAspectRatio::kNone) {
    sx = sy = par.scale == SVGPreserveAspectRatio::kSlice ? std::max(sx, sy) : std::min(sx, sy);
  }
  static const float kAlign[] = {0, 0.5f, 1, 0};
  const int ax = par.align == SVGPreserveAspectRatio::kNone ? 0 : par.align & 3;
  const int ay = par.align == SVGPreserveAspectRatio::kNone ? 0 : par.align >> 2 & 3;
  const float tx = -vb.left * sx + (w - vb.width() * sx) * kAlign[ax];
  const float ty = -vb.top * sy + (h - vb.height() * sy) * kAlign[ay];
  return M33::Concat(M33::Translate(tx, ty), M33::Scale(sx, sy));
}

void RenderChildren(const SvgElement& e, const SvgContext& ctx, const SvgState& st) {
  // Every child is looked at, also those that draw nothing.
  if (!Spend(ctx.budget, SvgBudget::kWalks, SvgBudget::kWalk * double(e.children.size()))) return;
  for (const auto& child : e.children) RenderSvgElement(*child, ctx, st);
}

// What the rasteriser walks for an outline: the device rows each edge crosses within the clip,
// and for each row the edges that begin or end in it times the edges active in it: an edge
// that begins within a row is sorted into the row's active edges at every sub-row step, so
// 10,000 short edges tangled within two rows take a quarter of a second. A level edge of a
// fill crosses no row; an edge wholly above or below the clip is culled before any row, and
// one that crosses the clip's edge enters at a row boundary, not within a row. A stroke is the
// polygon of both sides of every edge and a join (or cap) at every point, as tall as the
// stroke is wide. A row where an edge begins or ends, or where edges cross, is walked in
// sub-row steps, its active edges sorted again at each: the crossings are estimated from the
// row's active edges and the distance they travel across it (slope), against the width they
// share. Other rows are walked once.
struct RowLoad {
  double rows = 0, stepped = 0, inserts = 0, spanned = 0, crossings = 0;
};

struct Span {
  double lo, hi;
  double slope = 0;  // device pixels across a row
};

RowLoad RowsOf(const std::vector<Span>& spans, const RECT& clip) {
  RowLoad load;
  if (spans.empty() || clip.bottom <= clip.top) return load;
  double lo = INFINITY, hi = -INFINITY;
  for (const Span& s : spans) {
    lo = std::min(lo, s.lo);
    hi = std::max(hi, s.hi);
  }
  const auto row = [](double v) { return Saturate<int32_t>(std::clamp(v, -1e9, 1e9)); };
  const int32_t top = std::max(clip.top, row(std::floor(lo)));
  const int32_t bottom = std::min(clip.bottom, row(std::ceil(hi)) + 1);
  if (!(lo <= hi) || bottom <= top) return load;
  const size_t n = size_t(bottom - top);
  std::vector<int64_t> starts(n + 1, 0), ends(n, 0);
  std::vector<double> slopes(n + 1, 0);
  const double width = std::max(1, int(clip.right - clip.left));
  for (const Span& s : spans) {
    if (s.hi < clip.top || s.lo >= clip.bottom) continue;
    const int32_t from = std::max(top, row(std::floor(s.lo)));
    const int32_t to = std::min(bottom - 1, row(std::floor(s.hi)));
    if (to < from) continue;
    ++starts[size_t(from - top)];
    --starts[size_t(to - top) + 1];
    const double slope = std::min(s.slope, width);
    slopes[size_t(from - top)] += slope;
    slopes[size_t(to - top) + 1] -= slope;
    if (s.lo >= clip.top) ++ends[size_t(from - top)];
    if (s.hi < clip.bottom) ++ends[size_t(to - top)];
  }
  int64_t active = 0;
  double travel = 0;
  for (size_t r = 0; r < n; ++r) {
    active += starts[r];
    travel += slopes[r];
    const double crossings = std::max(travel, 0.0) * double(active) / width;
    (ends[r] > 0 || crossings >= 1 ? load.stepped : load.rows) += double(active);
    load.inserts += double(ends[r]) * double(active);
    load.crossings += crossings;
  }
  load.spanned = double(n);
  return load;
}

// The device rows of an outline's edges (each `sides` times) and, for a stroke, of a join
// `half` rows up and down at every point; the length of its edges within the clip's rows.
std::vector<Span> SpansOf(const std::vector<Point>& ps, const RECT& clip, int sides, double half,
                          double* length) {
  std::vector<Span> spans;
  spans.reserve(ps.size() * size_t(sides + (half > 0)));
  for (size_t i = 0; i < ps.size(); ++i) {
    const double b = ps[i].y;
    if (!(b == b)) continue;  // not a number: no row
    if (half > 0) spans.push_back({b - half, b + half});
    if (i == 0 || !(ps[i - 1].y == ps[i - 1].y)) continue;
    const double a = ps[i - 1].y;
    if (length) {
      const double top = std::max(std::min(a, b), double(clip.top));
      const double bottom = std::min(std::max(a, b), double(clip.bottom));
      const double dy = std::max(bottom - top, 0.0), whole = std::fabs(b - a);
      const double dx = double(ps[i].x) - ps[i - 1].x;
      *length += std::hypot(whole > 0 ? dx * dy / whole : dx, dy);
    }
    if (a == b) continue;  // level: its rows are its neighbours'
    const double slope = std::fabs(double(ps[i].x) - ps[i - 1].x) / std::fabs(b - a);
    for (int k = 0; k < sides; ++k) spans.push_back({std::min(a, b), std::max(a, b), slope});
  }
  return spans;
}

void DrawShape(const SvgElement& e, const SvgContext& ctx, const SvgState& st, float opacity) {
  if (st.visibility != 0) return;
  // An outline costs in its points, before it is copied: a long path drawn through many uses
  // is all the work that the element count does not see.
  if (e.outline && !Spend(ctx.budget, SvgBudget::kOutlines,
                          SvgBudget::kPoint * double(e.outline->countPoints()))) {
    return;
  }
  auto path = ShapePath(e, ctx.lengths);
  if (!path) return;
  path->setFillType(st.fillRule == 1 ? PathFillType::kEvenOdd : PathFillType::kWinding);
  const Rect bbox = path->computeTightBounds();
  const float width = ResolveSvgLength(st.strokeWidth, ctx.lengths, kOther);
  const bool stroked = width > 0 && st.stroke.kind != SvgPaintValue::kNone;
  // Miter joins reach up to four half widths out; anti-aliasing one pixel more.
  const float out = stroked ? width * 2 : 0;
  Rect reach = ToM33(*ctx.canvas->getTotalMatrix())
                   .mapRect({bbox.left - out, bbox.top - out, bbox.right + out, bbox.bottom + out});
  reach = {reach.left - 1, reach.top - 1, reach.right + 1, reach.bottom + 1};
  if (ctx.measure) {
    Unite(ctx.measure, reach);
    return;
  }
  const int64_t area = Area(Intersect(ctx.clip, reach));
  // A stroke covers its length within the clip times its width, with caps and joins, within
  // its reach: a hairline across the image is not its bounding box.
  const M33 device = ToM33(*ctx.canvas->getTotalMatrix());
  // A line has no inside.
  const bool filled = e.tag != kSvgLine && st.fill.kind != SvgPaintValue::kNone;
  // The device points, for the rows of what is drawn: an outline's fill, any stroke.
  std::vector<Point> ps;
  if (area > 0 && (stroked || (e.outline && filled))) {
    ps.resize(path->data().points.size());
    for (size_t i = 0; i < ps.size(); ++i) {
      ps[i] = device.map(path->data().points[i].x, path->data().points[i].y);
    }
  }
  const double points = double(ps.size());
  double work = 0;
  int64_t strokeArea = 0;
  if (stroked && area > 0) {
    // A matrix whose determinant overflows scales the width past any image.
    const double det = double(device.m[0]) * device.m[4] - double(device.m[1]) * device.m[3];
    const double scale = std::isfinite(det) ? std::sqrt(std::fabs(det)) : 1e9;
    const double w = std::min(double(width) * scale, 1e9);
    double length = 0, subpaths = 0;
    const RowLoad line = RowsOf(SpansOf(ps, ctx.clip, 2, w / 2 + 1, &length), ctx.clip);
    for (uint8_t verb : path->data().verbs) subpaths += verb == uint8_t(PathVerb::kMove_Verb);
    const double covered = (length + 2 * w * subpaths) * (w + 2) + points * (w + 2) * (w + 2);
    strokeArea = covered < double(area) ? int64_t(covered) : area;
    work += line.spanned + SvgBudget::kStrokePoint * points + SvgBudget::kStrokeSubpath * subpaths +
            SvgBudget::kStrokeRow * line.rows + SvgBudget::kSteppedRow * line.stepped +
            SvgBudget::kStrokeInsert * line.inserts + SvgBudget::kStrokeCrossing * line.crossings;
  }
  // The edges of the other shapes are few; their pixels are their cost.
  if (e.outline && filled && area > 0) {
    const RowLoad fill = RowsOf(SpansOf(ps, ctx.clip, 1, 0, nullptr), ctx.clip);
    work += fill.spanned + SvgBudget::kRow * fill.rows + SvgBudget::kSteppedRow * fill.stepped +
            SvgBudget::kInsert * fill.inserts + SvgBudget::kCrossing * fill.crossings;
  }
  if (work > 0 && !Spend(ctx.budget, SvgBudget::kOutlines, work)) return;
  Paint paint;
  if (filled && MakePaint(st.fill, st, ctx, bbox, st.fillOpacity * opacity, &paint)) {
    if (!SpendPaint(ctx.budget, paint, area)) return;
    ctx.canvas->drawPath(path, paint);
  }
  if (width > 0 && MakePaint(st.stroke, st, ctx, bbox, st.strokeOpacity * opacity, &paint)) {
    if (!SpendPaint(ctx.budget, paint, strokeArea)) return;
    paint.setStyle(1);
    paint.strokeWidth = width;
    paint.setCap(st.lineCap);
    ctx.canvas->drawPath(path, paint);
  }
}

}  // namespace

float ResolveSvgLength(const SVGLength& l, const SVGLengthContext& lc, int axis) {
  switch (l.unit) {
    case SVGLength::kPercentage: {
      const float w = lc.viewportWidth, h = lc.viewportHeight;
      const float base = axis == kX ? w : axis == kY ? h : std::sqrt((w * w + h * h) / 2);
      return l.value * base / 100;
    }
    case SVGLength::kEMS:
      return l.value * 16;  // the initial font size
    case SVGLength::kEXS:
      return l.value * 8;
    case SVGLength::kCM:
      return l.value * lc.dpi / 2.54f;
    case SVGLength::kMM:
      return l.value * lc.dpi / 25.4f;
    case SVGLength::kIN:
      return l.value * lc.dpi;
    case SVGLength::kPT:
      return l.value * lc.dpi / 72;
    case SVGLength::kPC:
      return l.value * lc.dpi / 6;
    default:
      return l.value;
  }
}

Size SvgIntrinsicSize(const SvgElement& e, const SVGLengthContext& lc) {
  return {ResolveSvgLength(e.width, lc, kX), ResolveSvgLength(e.height, lc, kY)};
}

SvgState StateFromPresentation(const SVGPresentation* p, std::map<std::string, uint32_t>* colors) {
  SvgState st;
  if (!p) return st;
  if (p->colors && colors) colors->insert(p->colors->begin(), p->colors->end());
  auto paint = [](const SVGPaint& sp) {
    SvgPaintValue v;
    v.color = sp.color;
    if (sp.type == SVGPaint::kColor) {
      v.kind = SvgPaintValue::kColor;
    } else {
      v.kind = SvgPaintValue::kUrl;
      v.url = sp.iri.size() > 0 && sp.iri[0] == '#' ? sp.iri.substr(1) : sp.iri;
      v.hasFallback = true;
      v.fallback = SvgPaintValue::kColor;
    }
    return v;
  };
  if (p->fill.present) st.fill = paint(p->fill.value);
  if (p->fillOpacity.present) st.fillOpacity = std::clamp(p->fillOpacity.value, 0.0f, 1.0f);
  if (p->fillRule.present) st.fillRule = p->fillRule.value;
  if (p->stroke.present) st.stroke = paint(p->stroke.value);
  if (p->strokeLineCap.present) st.lineCap = p->strokeLineCap.value;
  if (p->strokeOpacity.present) st.strokeOpacity = std::clamp(p->strokeOpacity.value, 0.0f, 1.0f);
  if (p->strokeWidth.present) st.strokeWidth = p->strokeWidth.value;
  if (p->visibility.present) st.visibility = p->visibility.value;
  if (p->color.present) st.color = p->color.value;
  return st;
}

void RenderSvgElement(const SvgElement& e, const SvgContext& ctxIn, const SvgState& inherited) {
  if (!ctxIn.canvas || !ctxIn.budget || ctxIn.depth >= kMaxRenderDepth) return;
  if (!HasGeometry(e.tag) && !IsContainer(e.tag) && e.tag != kSvgUse) return;
  // Its attributes were parsed with the document; each is looked at, and the inherited state
  // is copied with the paint references it names.
  const std::string* href = e.tag == kSvgUse ? e.attr("href") : nullptr;
  const size_t bytes =
      inherited.fill.url.size() + inherited.stroke.url.size() + (href ? href->size() : 0);
  if (!Spend(ctxIn.budget, SvgBudget::kElements,
             SvgBudget::kElement + SvgBudget::kAttr * double(e.attrs.size())) ||
      !Spend(ctxIn.budget, SvgBudget::kBytes, SvgBudget::kByte * double(bytes))) {
    return;
  }
  if (const int* d = e.value<int>("display"); d && *d == 1) return;
  SvgContext ctx = ctxIn;
  ++ctx.depth;
  SvgState st = inherited;
  Apply(e, ctx, &st);
  const float opacity = Opacity(e);
  AutoCanvasRestore restore(ctx.canvas);
  if (e.attr("transform")) ctx.canvas->concat(MatrixImpl_Sk::Create(TransformOf(e)));
  if (HasGeometry(e.tag)) {
    DrawShape(e, ctx, st, opacity);
    return;
  }
  if (e.tag == kSvgUse) {
    if (!href || href->empty() || (*href)[0] != '#' || !ctx.ids) return;
    auto it = ctx.ids->find(std::string_view(*href).substr(1));
    if (it == ctx.ids->end()) return;
    ctx.canvas->translate(Len(e, "x", ctx.lengths, kX), Len(e, "y", ctx.lengths, kY));
    const SvgElement& target = *it->second;
    WithOpacity(ctx, opacity,
                [&](const SvgContext& inner) { RenderSvgElement(target, inner, st); });
    return;
  }
  if (e.tag == kSvgSvg) {
    // The outermost element's x and y do not move it.
    const SVGLength zero{0, SVGLength::kNumber};
    const float x = ResolveSvgLength(e.outermost ? zero : e.x, ctx.lengths, kX);
    const float y = ResolveSvgLength(e.outermost ? zero : e.y, ctx.lengths, kY);
    const Size size = SvgIntrinsicSize(e, ctx.lengths);
    M33 content = M33::Translate(x, y);
    Size viewport = size;
    if (e.viewBox.present) {
      const Rect& vb = e.viewBox.value;
      if (vb.isEmpty()) return;  // an empty view box disables rendering
      viewport = {vb.width(), vb.height()};
      content =
          M33::Concat(content, ViewBoxMatrix(vb, size.width, size.height, e.preserveAspectRatio));
    }
    ctx.canvas->concat(MatrixImpl_Sk::Create(content));
    ctx.lengths.viewportWidth = viewport.width;
    ctx.lengths.viewportHeight = viewport.height;
  }
  WithOpacity(ctx, opacity, [&](const SvgContext& inner) { RenderChildren(e, inner, st); });
}

bool RenderSvgBounded(const SvgElement& e, const SvgContext& ctxIn, const SvgState& inherited,
                      SvgBudget* given, bool clearOnStop) {
  if (!ctxIn.canvas) return true;
  SvgBudget own;
  SvgBudget& budget = given ? *given : own;
  SvgContext ctx = ctxIn;
  ctx.budget = &budget;
  ctx.measure = nullptr;
  ctx.clip = DeviceClip(ctx.canvas);
  RenderSvgElement(e, ctx, inherited);
  if (!budget.failed) return true;
  // Half an image would pass for a whole one: leave none.
  if (clearOnStop) ctx.canvas->clear(0);
  const auto spent = [&](SvgBudget::Kind k) { return static_cast<long long>(budget.spent[k]); };
  LogPrint(3, __FILE__, __LINE__, __func__, "svg",
           "render stopped past %lld units of work (children walked %lld, elements %lld, "
           "outlines %lld, pixels %lld, gradients %lld, bytes %lld, parse %lld), %lld layer "
           "pixels left",
           static_cast<long long>(SvgBudget::kWork), spent(SvgBudget::kWalks),
           spent(SvgBudget::kElements), spent(SvgBudget::kOutlines), spent(SvgBudget::kPixels),
           spent(SvgBudget::kGradients), spent(SvgBudget::kBytes), spent(SvgBudget::kParse),
           static_cast<long long>(budget.layerPixels));
  return false;
}

bool RenderSvgDocument(const SvgDocument& doc, Canvas* canvas, SvgBudget* budget,
                       bool clearOnStop) {
  if (!doc.root || !canvas || canvas->imageInfo().width <= 0) return true;
  SvgContext ctx;
  ctx.canvas = canvas;
  ctx.lengths = {doc.containerSize.width, doc.containerSize.height, 90};
  ctx.ids = &doc.ids;
  return RenderSvgBounded(*doc.root, ctx, SvgState{}, budget, clearOnStop);
}

Path::Ptr SvgElementPath(const SvgElement& e, const SVGLengthContext& lc) {
  auto out = PathImpl_Sk::Create();
  if (HasGeometry(e.tag)) {
    if (auto p = ShapePath(e, lc)) out->addPath(p, AddPathMode::kAppend);
  } else if (IsContainer(e.tag)) {
    for (const auto& child : e.children)
      out->addPath(SvgElementPath(*child, lc), AddPathMode::kAppend);
  }
  if (e.attr("transform")) out->transform(MatrixImpl_Sk::Create(TransformOf(e)), 1);
  return out;
}

Rect SvgElementBoundingBox(const SvgElement& e, const SVGLengthContext& lc) {
  if (HasGeometry(e.tag)) {
    auto p = ShapePath(e, lc);
    return p ? p->computeTightBounds() : Rect{};
  }
  if (!IsContainer(e.tag)) return {};
  Rect u;
  bool any = false;
  for (const auto& child : e.children) {
    Rect b = SvgElementBoundingBox(*child, lc);
    if (b.width() <= 0 && b.height() <= 0) continue;
    b = TransformOf(*child).mapRect(b);
    u = any ? Rect{std::min(u.left, b.left), std::min(u.top, b.top), std::max(u.right, b.right),
                   std::max(u.bottom, b.bottom)}
            : b;
    any = true;
  }
  return u;
}

bool SvgGradientPaint(const SvgElement& e, const SvgContext& ctx, const SvgState& st,
                      const Rect& bbox, float alpha, Paint* out) {
  // Attributes and stops not written on the gradient come from the ones it references.
  std::vector<const SvgElement*> chain{&e};
  while (chain.size() < size_t(kMaxGradientChain) && ctx.ids) {
    const std::string* href = chain.back()->attr("href");
    if (!href || href->size() < 2 || (*href)[0] != '#') break;
    if (!Spend(ctx.budget, SvgBudget::kBytes, SvgBudget::kByte * double(href->size()))) {
      return false;
    }
    auto it = ctx.ids->find(std::string_view(*href).substr(1));
    if (it == ctx.ids->end() ||
        (it->second->tag != kSvgLinearGradient && it->second->tag != kSvgRadialGradient)) {
      break;
    }
    if (std::find(chain.begin(), chain.end(), it->second.get()) != chain.end()) break;
    chain.push_back(it->second.get());
  }
  // The first of the chain that has the attribute, parsed as T.
  auto value = [&]<typename T>(const char* name, T*) -> const T* {
    for (const SvgElement* g : chain) {
      if (g->attr(name)) return g->value<T>(name);
    }
    return nullptr;
  };
  const SvgElement* stopsFrom = nullptr;
  for (const SvgElement* g : chain) {
    // Every child is looked at, stop or not, at every paint.
    if (!Spend(ctx.budget, SvgBudget::kWalks, SvgBudget::kWalk * double(g->children.size()))) {
      return false;
    }
    for (const auto& c : g->children) {
      if (c->tag == kSvgStop) stopsFrom = g;
    }
    if (stopsFrom) break;
  }
  std::vector<uint32_t> colors;
  std::vector<float> offsets;
  if (stopsFrom) {
    if (!Spend(ctx.budget, SvgBudget::kWalks,
               SvgBudget::kWalk * double(stopsFrom->children.size()))) {
      return false;
    }
    for (const auto& s : stopsFrom->children) {
      if (s->tag != kSvgStop) continue;
      if (!Spend(ctx.budget, SvgBudget::kGradients, SvgBudget::kStop)) return false;
      float offset = 0;
      if (const float* o = s->value<float>("offset")) offset = *o;
      if (!offsets.empty()) offset = std::max(offset, offsets.back());
      uint32_t argb = 0xFF000000;
      if (s->value<SvgCurrentColor>("stop-color")) {
        argb = st.color;
      } else if (const SVGColor* col = s->value<SVGColor>("stop-color")) {
        argb = ResolveColor(*col, ctx);
      }
      const float a =
          (argb >> 24) / 255.0f * std::clamp(NumberAttr(*s, "stop-opacity", 1), 0.0f, 1.0f);
      argb = (argb & 0xFFFFFF) | uint32_t(std::lround(a * 255)) << 24;
      colors.push_back(argb);
      offsets.push_back(offset);
    }
  }
  if (colors.empty()) return false;
  if (colors.size() == 1) {
    *out = ColorPaint(colors[0], alpha);
    return true;
  }
  int units = 1;  // objectBoundingBox
  if (const int* u = value("gradientUnits", (int*)nullptr)) units = *u;
  const bool boxUnits = units == 1;
  if (boxUnits && (bbox.width() <= 0 || bbox.height() <= 0)) return false;
  auto len = [&](const char* name, SVGLength fallback, int axis) {
    const SVGLength* v = value(name, (SVGLength*)nullptr);
    const SVGLength l = v ? *v : fallback;
    if (boxUnits) return l.unit == SVGLength::kPercentage ? l.value / 100 : l.value;
    return ResolveSvgLength(l, ctx.lengths, axis);
  };
  auto def = std::make_shared<ShaderDef>();
  def->colors = colors;
  def->positions = offsets;
  int spread = 0;
  if (const int* s = value("spreadMethod", (int*)nullptr)) spread = std::clamp(*s, 0, 2);
  static const TileMode kTiles[] = {TileMode::kClamp, TileMode::kMirror, TileMode::kRepeat};
  def->tile = kTiles[spread];
  if (e.tag == kSvgLinearGradient) {
    def->kind = ShaderDef::Kind::kLinearGradient;
    def->p0 = {len("x1", kPct0, kX), len("y1", kPct0, kY)};
    def->p1 = {len("x2", kPct100, kX), len("y2", kPct0, kY)};
  } else {
    def->kind = ShaderDef::Kind::kRadialGradient;
    const Point c{len("cx", kPct50, kX), len("cy", kPct50, kY)};
    const float r = len("r", kPct50, kOther);
    if (!(r > 0)) {
      *out = ColorPaint(colors.back(), alpha);  // a zero radius paints the last stop's colour
      return true;
    }
    Point f{value("fx", (SVGLength*)nullptr) ? len("fx", kPct50, kX) : c.x,
            value("fy", (SVGLength*)nullptr) ? len("fy", kPct50, kY) : c.y};
    // A focal point outside the circle is moved onto its edge.
    const float dx = f.x - c.x, dy = f.y - c.y, d = std::hypot(dx, dy);
    if (d > r * 0.99f) f = {c.x + dx * r * 0.99f / d, c.y + dy * r * 0.99f / d};
    def->p0 = c;
    def->radius = r;
    def->focal = f;
  }
  M33 local;
  if (boxUnits) {
    local =
        M33::Concat(M33::Translate(bbox.left, bbox.top), M33::Scale(bbox.width(), bbox.height()));
  }
  if (const M33* g = value("gradientTransform", (M33*)nullptr)) local = M33::Concat(local, *g);
  def->local = local;
  Paint p;
  p.color.a = std::clamp(alpha, 0.0f, 1.0f);
  p.setAntiAlias(true);
  p.setShader(std::make_shared<ShaderImpl_Sk>(def));
  *out = p;
  return true;
}

}  // namespace qvr::detail
