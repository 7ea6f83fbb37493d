/*
 * Turns drawing calls into work for a raster device. A shape becomes path data, and the paint is
 * split into a DrawSpec for style, blend and blur and a Source for colour or shader; images are
 * filled rectangles whose source is the picture, and text becomes a run of positioned glyphs. The
 * matrix, clip and save stack live in the device, so transform and clip calls affect the draws
 * that follow them. Without a device, drawing, clip and transform calls do nothing.
 */
#include "ui/qvRender/canvas.h"

#include <algorithm>
#include <cmath>

#include "ui/qvRender/detail/device.h"
#include "ui/qvRender/detail/saturate.h"
#include "ui/qvRender/detail/sampler.h"

namespace qvr {

using detail::DrawSpec;
using detail::M33;
using detail::PathData;
using detail::Source;

namespace {

Rect ToRect(const RECT& r) {
  return {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}

// The corners run clockwise with y pointing down, so rectangles appended to one path wind the same
// way.
PathData RectPath(const Rect& r) {
  PathData p;
  p.moveTo(r.left, r.top);
  p.lineTo(r.right, r.top);
  p.lineTo(r.right, r.bottom);
  p.lineTo(r.left, r.bottom);
  p.close();
  return p;
}

// Paint translation: stroke width, cap, anti-alias and style from the flags (values above
// 2 ignored), miter limit always 4, blend from the blender, blur from either filter.
DrawSpec SpecOf(const Paint& paint) {
  DrawSpec d;
  const int style = paint.flags >> Paint::kStyleShift & 3;
  if (style <= 2) d.style = static_cast<DrawSpec::Style>(style);
  const int cap = paint.flags >> Paint::kCapShift & 3;
  if (cap <= 2) d.cap = cap;
  d.antiAlias = paint.flags & Paint::kAntiAlias_Flag;
  d.strokeWidth = std::max(paint.strokeWidth, 0.0f);
  if (paint.blender) d.blend = paint.blender->mode();
  // An image filter of the known class wins over a mask filter. The mask filter's sigmaX serves
  // both axes, while the image filter can blur each by its own amount.
  if (auto* f = dynamic_cast<const ImageFilerImpl_Sk*>(paint.imageFilter.get())) {
    d.blurX = f->blur().sigmaX;
    d.blurY = f->blur().sigmaY;
  } else if (paint.maskFilter) {
    d.blurX = d.blurY = paint.maskFilter->blur().sigmaX;
  }
  return d;
}

Source SourceOf(const Paint& paint) {
  Source s;
  s.r = paint.color.r;
  s.g = paint.color.g;
  s.b = paint.color.b;
  s.a = paint.color.a;
  // The colour stays in the source beside the shader. A shader of another class is ignored, which
  // leaves the plain colour.
  if (auto* sh = dynamic_cast<const ShaderImpl_Sk*>(paint.shader.get())) s.shader = sh->def();
  return s;
}

Source ColorSource(uint32_t argb) {
  Paint p(argb);
  return SourceOf(p);
}

// The pointer refers to data inside the path object, so it holds only while the caller keeps the
// path. A null path or one of another class gives null.
const detail::PathData* DataOf(const Path::Ptr& p) {
  auto* impl = dynamic_cast<const PathImpl_Sk*>(p.get());
  return impl ? &impl->data() : nullptr;
}

}  // namespace

// A null device from Make still gives a canvas, so a non-null result is no sign that the pixels
// were accepted.
Canvas::Ptr Canvas::MakeRasterDirect(const ImageInfo& info, void* pixels, size_t rowBytes) {
  return std::make_shared<CanvasImpl_Sk>(detail::Device::Make(info, pixels, rowBytes));
}

CanvasImpl_Sk::CanvasImpl_Sk(std::unique_ptr<detail::Device> device) : device_(std::move(device)) {}

CanvasImpl_Sk::~CanvasImpl_Sk() = default;

void CanvasImpl_Sk::drawShape(const PathData& path, const Paint& paint) {
  if (device_) device_->drawPath(path, SpecOf(paint), SourceOf(paint));
}

// kSrc replaces what is there instead of blending, so clearing with a transparent colour erases.
void CanvasImpl_Sk::clear(uint32_t argb) { drawColor(argb, BlendMode::kSrc); }

void CanvasImpl_Sk::drawColor(uint32_t argb, BlendMode mode) {
  if (!device_) return;
  DrawSpec d;
  d.blend = mode;
  device_->fillClip(d, ColorSource(argb));
}

void CanvasImpl_Sk::drawPoints(PointMode mode, size_t count, const Point pts[],
                               const Paint& paint) {
  if (!device_ || !pts || count == 0) return;
  DrawSpec d = SpecOf(paint);
  // Lines and polygons are stroked whatever style the paint asks for; points switch to fill below
  // because their squares are built at full size.
  d.style = DrawSpec::kStroke;
  PathData p;
  if (mode == PointMode::kPoints) {
    // Points are squares (round caps: circles) one stroke width across.
    d.style = DrawSpec::kFill;
    if (d.strokeWidth == 0) {
      const M33& m = device_->matrix();
      M33 inv;
      if (!m.invert(&inv)) return;
      for (size_t i = 0; i < count; ++i) {
        // A zero-width point covers one device pixel at any scale. The pixel is found in device
        // space and mapped back, because drawPath works in user space: at scale 2, (3.3, 1.2) maps
        // to (6.6, 2.4), takes pixel (6, 2) and becomes the user rectangle 3 to 3.5 by 1 to 1.5.
        const Point q = m.map(pts[i].x, pts[i].y);
        const float x = std::floor(q.x), y = std::floor(q.y);
        PathData px = RectPath({x, y, x + 1, y + 1});
        px.mapPoints(inv);
        p.verbs.insert(p.verbs.end(), px.verbs.begin(), px.verbs.end());
        p.points.insert(p.points.end(), px.points.begin(), px.points.end());
      }
    } else {
      const float h = d.strokeWidth / 2;
      for (size_t i = 0; i < count; ++i) {
        const Rect r{pts[i].x - h, pts[i].y - h, pts[i].x + h, pts[i].y + h};
        if (d.cap == 1) {
          auto c = PathImpl_Sk::Create();
          c->addOval(r, PathDirection::kCW);
          const PathData& cd = c->data();
          p.verbs.insert(p.verbs.end(), cd.verbs.begin(), cd.verbs.end());
          p.points.insert(p.points.end(), cd.points.begin(), cd.points.end());
          // An oval can bring weights for its curves, so the three arrays have to grow together;
          // the line-only rectangles add none.
          p.weights.insert(p.weights.end(), cd.weights.begin(), cd.weights.end());
        } else {
          PathData sq = RectPath(r);
          p.verbs.insert(p.verbs.end(), sq.verbs.begin(), sq.verbs.end());
          p.points.insert(p.points.end(), sq.points.begin(), sq.points.end());
        }
      }
    }
  } else if (mode == PointMode::kLines) {
    // Points are taken in pairs and an odd last one is ignored: 5 points give 2 segments.
    for (size_t i = 0; i + 1 < count; i += 2) {
      p.moveTo(pts[i].x, pts[i].y);
      p.lineTo(pts[i + 1].x, pts[i + 1].y);
    }
  } else {
    p.moveTo(pts[0].x, pts[0].y);
    for (size_t i = 1; i < count; ++i) p.lineTo(pts[i].x, pts[i].y);
  }
  device_->drawPath(p, d, SourceOf(paint));
}

void CanvasImpl_Sk::drawPoint(const Point& p, const Paint& paint) {
  drawPoints(PointMode::kPoints, 1, &p, paint);
}

void CanvasImpl_Sk::drawPoint(float x, float y, const Paint& paint) {
  const Point p{x, y};
  drawPoints(PointMode::kPoints, 1, &p, paint);
}

void CanvasImpl_Sk::drawLine(float x0, float y0, float x1, float y1, const Paint& paint) {
  const Point pts[2] = {{x0, y0}, {x1, y1}};
  drawPoints(PointMode::kLines, 2, pts, paint);
}

void CanvasImpl_Sk::drawLine(const Point& p0, const Point& p1, const Paint& paint) {
  drawLine(p0.x, p0.y, p1.x, p1.y, paint);
}

void CanvasImpl_Sk::drawLine(const POINT& p0, const POINT& p1, const Paint& paint) {
  drawLine(float(p0.x), float(p0.y), float(p1.x), float(p1.y), paint);
}

void CanvasImpl_Sk::drawGlyphs(int count, const uint16_t glyphs[], const Point positions[],
                               Point origin, const Font& font, const Paint& paint) {
  auto* f = dynamic_cast<const FontImpl_Sk*>(&font);
  if (!device_ || !f || !glyphs || !positions || count <= 0) return;
  const detail::Face face = f->effectiveFace();
  if (!face || f->getSize() <= 0) return;
  detail::GlyphRun run;
  run.face = face->cairoFace(f->isEmbolden());
  if (!run.face) return;
  // Font space to user space, with y down. Skew adds to x in proportion to y: at size 20 and skew
  // -0.25 the xy term is -5, so a point one em above the baseline, y = -1, moves 5 to the right.
  // Glyph positions stay out of this matrix and go in the run.
  cairo_matrix_init(&run.fontMatrix, f->getSize() * f->getScaleX(), 0, f->getSize() * f->getSkewX(),
                    f->getSize(), 0, 0);
  static const cairo_antialias_t kEdging[] = {CAIRO_ANTIALIAS_NONE, CAIRO_ANTIALIAS_GRAY,
                                              CAIRO_ANTIALIAS_SUBPIXEL};
  static const cairo_hint_style_t kHinting[] = {CAIRO_HINT_STYLE_NONE, CAIRO_HINT_STYLE_SLIGHT,
                                                CAIRO_HINT_STYLE_MEDIUM, CAIRO_HINT_STYLE_FULL};
  run.antialias = kEdging[std::clamp(f->getEdging(), 0, 2)];
  run.hinting = kHinting[std::clamp(f->getHinting(), 0, 3)];
  std::vector<Rect> boxes(static_cast<size_t>(count));
  f->getWidthsBounds(glyphs, count, nullptr, boxes.data(), &paint);
  // Hinting and synthesised bold reach a little past the outline.
  const float grow = 2 + f->getSize() * 0.1f;
  bool first = true;
  run.glyphs.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const float x = origin.x + positions[i].x, y = origin.y + positions[i].y;
    run.glyphs.push_back({glyphs[i], x, y});
    const Rect& b = boxes[size_t(i)];
    // Blank glyphs such as spaces stay in the run but must not stretch the bounds.
    if (b.isEmpty()) continue;
    // At size 20 the margin is 2 + 2 = 4 on each side. The first inked glyph sets the bounds and
    // later ones widen them.
    const Rect g{x + b.left - grow, y + b.top - grow, x + b.right + grow, y + b.bottom + grow};
    run.bounds =
        first ? g
              : Rect{std::min(run.bounds.left, g.left), std::min(run.bounds.top, g.top),
                     std::max(run.bounds.right, g.right), std::max(run.bounds.bottom, g.bottom)};
    first = false;
  }
  if (first) return;  // nothing but blanks
  device_->drawGlyphs(run, SpecOf(paint), SourceOf(paint));
}

void CanvasImpl_Sk::drawSimpleText(const void* text, size_t byteLength, const Point& origin,
                                   const Font::Ptr& font, const Paint& paint) {
  if (!text || !font) return;
  // The first call has no buffer and yields only the count, which sizes the vectors for the
  // second.
  const int n = font->textToGlyphs(text, byteLength, TextEncoding::kUTF8, nullptr, 0);
  if (n <= 0) return;
  std::vector<uint16_t> glyphs(static_cast<size_t>(n));
  font->textToGlyphs(text, byteLength, TextEncoding::kUTF8, glyphs.data(), n);
  std::vector<Point> pos(static_cast<size_t>(n));
  // Positions are measured from (0, 0) because drawGlyphs adds origin; passing it here would count
  // it twice.
  font->getPos(glyphs.data(), n, pos.data(), {0, 0});
  drawGlyphs(n, glyphs.data(), pos.data(), origin, *font, paint);
}

void CanvasImpl_Sk::drawRect(const RECT& r, const Paint& paint) { drawRect(ToRect(r), paint); }

void CanvasImpl_Sk::drawRect(const Rect& r, const Paint& paint) {
  // Sorting the edges lets a rectangle given with swapped corners draw like any other.
  const Rect s{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
  drawShape(RectPath(s), paint);
}

void CanvasImpl_Sk::drawRegion(const Region::Ptr& region, const Paint& paint) {
  auto* r = dynamic_cast<const RegionImpl_Sk*>(region.get());
  if (!r || !device_) return;
  // The rectangles are gathered into one path so that blending and blur act on the region in a
  // single draw instead of once per rectangle. A stroke still outlines each of them.
  PathData p;
  for (const RECT& rc : r->data().rects()) {
    PathData one = RectPath(ToRect(rc));
    p.verbs.insert(p.verbs.end(), one.verbs.begin(), one.verbs.end());
    p.points.insert(p.points.end(), one.points.begin(), one.points.end());
  }
  drawShape(p, paint);
}

void CanvasImpl_Sk::drawOval(const Rect& r, const Paint& paint) {
  auto p = PathImpl_Sk::Create();
  p->addOval(r, PathDirection::kCW);
  drawShape(p->data(), paint);
}

void CanvasImpl_Sk::drawOval(const RECT& r, const Paint& paint) { drawOval(ToRect(r), paint); }

void CanvasImpl_Sk::drawRRect(const RRect::Ptr& rrect, const Paint& paint) {
  if (!rrect || !device_) return;
  auto p = PathImpl_Sk::Create();
  p->addRRect(rrect, PathDirection::kCW);
  drawShape(p->data(), paint);
}

void CanvasImpl_Sk::drawCircle(float cx, float cy, float radius, const Paint& paint) {
  if (radius < 0) radius = 0;
  drawOval(Rect{cx - radius, cy - radius, cx + radius, cy + radius}, paint);
}

void CanvasImpl_Sk::drawArc(const Rect& oval, float startAngle, float sweepAngle, bool useCenter,
                            const Paint& paint) {
  if (!device_ || oval.isEmpty() || sweepAngle == 0) return;
  auto p = PathImpl_Sk::Create();
  if (useCenter) {
    // Starting at the centre without a new contour makes arcTo add the first radius, and close
    // adds the second, giving a pie slice. The other branch starts at the arc itself and leaves it
    // open.
    p->moveTo((oval.left + oval.right) / 2, (oval.top + oval.bottom) / 2);
    p->arcTo(oval, startAngle, sweepAngle, false);
    p->close();
  } else {
    p->arcTo(oval, startAngle, sweepAngle, true);
  }
  drawShape(p->data(), paint);
}

void CanvasImpl_Sk::drawArc(const RECT& oval, float startAngle, float sweepAngle, bool useCenter,
                            const Paint& paint) {
  drawArc(ToRect(oval), startAngle, sweepAngle, useCenter, paint);
}

void CanvasImpl_Sk::drawPath(const Path::Ptr& path, const Paint& paint) {
  if (const PathData* d = DataOf(path)) drawShape(*d, paint);
}

void CanvasImpl_Sk::drawPaint(const Paint& paint) {
  if (device_) device_->fillClip(SpecOf(paint), SourceOf(paint));
}

// Common end of the image calls: clips the source to the image, then fills the destination
// rectangle with the image as its source. An image that cannot be had as premultiplied BGRA draws
// nothing.
void CanvasImpl_Sk::drawImageArea(const Image::Ptr& image, Rect src, Rect dst,
                                  const SamplingOptions& sampling, const Paint* paint,
                                  bool strict) {
  auto* impl = dynamic_cast<const ImageImpl_Sk*>(image.get());
  if (!device_ || !impl) return;
  auto bgra = detail::AsPremulBgra(impl->raster());
  if (!bgra) return;
  const float iw = float(bgra->info.width), ih = float(bgra->info.height);
  if (src.isEmpty() || dst.isEmpty()) return;
  // A source reaching past the image shrinks the destination in proportion.
  const Rect clipped{std::max(src.left, 0.0f), std::max(src.top, 0.0f), std::min(src.right, iw),
                     std::min(src.bottom, ih)};
  if (clipped.isEmpty()) return;
  // The scale comes from the unclipped source, so src may be replaced only after dst is adjusted.
  // With a 100-wide image, src 0 to 200 and dst 0 to 50, sx is 0.25 and the right edge moves in by
  // 100 * 0.25, to 25.
  const float sx = dst.width() / src.width(), sy = dst.height() / src.height();
  dst = {dst.left + (clipped.left - src.left) * sx, dst.top + (clipped.top - src.top) * sy,
         dst.right - (src.right - clipped.right) * sx,
         dst.bottom - (src.bottom - clipped.bottom) * sy};
  src = clipped;
  Paint def;
  const Paint& p = paint ? *paint : def;
  DrawSpec d = SpecOf(p);
  // The paint supplies blend, blur, anti-alias and alpha; its style, shader and other colour
  // channels play no part here.
  d.style = DrawSpec::kFill;
  Source s;
  s.image = bgra;
  s.imageSpec.sampling = sampling;
  s.imageSpec.tileX = s.imageSpec.tileY = TileMode::kClamp;
  s.imageSpec.alpha = p.color.a;
  if (strict) {
    // Strict sampling stops at the source rectangle rounded out to whole pixels, 1.5 to 3.2
    // becoming 1 to 4; otherwise filtering near the edge may reach the rest of the image.
    s.imageSpec.subset = {detail::Saturate<int32_t>(std::floor(src.left)),
                          detail::Saturate<int32_t>(std::floor(src.top)),
                          detail::Saturate<int32_t>(std::ceil(src.right)),
                          detail::Saturate<int32_t>(std::ceil(src.bottom))};
  } else {
    s.imageSpec.subset = {0, 0, bgra->info.width, bgra->info.height};
  }
  // User space (the destination) to image pixels.
  s.imageSpec.dstToSrc =
      M33::Concat(M33::Translate(src.left, src.top),
                  M33::Concat(M33::Scale(src.width() / dst.width(), src.height() / dst.height()),
                              M33::Translate(-dst.left, -dst.top)));
  device_->drawPath(RectPath(dst), d, s);
}

void CanvasImpl_Sk::drawImage(const Image::Ptr& image, float x, float y,
                              const SamplingOptions& sampling, const Paint* paint) {
  if (!image) return;
  const float w = float(image->width()), h = float(image->height());
  drawImageArea(image, {0, 0, w, h}, {x, y, x + w, y + h}, sampling, paint, false);
}

void CanvasImpl_Sk::drawImageRect(const Image::Ptr& image, const Rect& src, const Rect& dst,
                                  const SamplingOptions& sampling, const Paint* paint,
                                  SrcRectConstraint constraint) {
  drawImageArea(image, src, dst, sampling, paint, constraint == SrcRectConstraint::kStrict);
}

void CanvasImpl_Sk::drawImageRect(const Image::Ptr& image, const Rect& dst, bool highQuality,
                                  const Paint* paint) {
  if (!image) return;
  drawImageArea(image, {0, 0, float(image->width()), float(image->height())}, dst,
                highQuality ? CubicSampling() : SamplingOptions{}, paint, false);
}

void CanvasImpl_Sk::drawImageRect(const Image::Ptr& image, const Rect& dst,
                                  const SamplingOptions& sampling, const Paint* paint) {
  if (!image || !device_) return;
  const float w = float(image->width()), h = float(image->height());
  if (w <= 0 || h <= 0) return;
  // Drawing at the image's own size under a changed matrix does the stretching. The saved count
  // brings back the caller's matrix afterwards, and the size check above keeps the scale from
  // dividing by zero.
  const int count = device_->saveCount();
  device_->save();
  // The whole image mapped onto the destination, filling it.
  preConcat(M33::Concat(M33::Translate(dst.left, dst.top),
                        M33::Scale(dst.width() / w, dst.height() / h)));
  drawImage(image, 0, 0, sampling, paint);
  device_->restoreToCount(count);
}

void CanvasImpl_Sk::drawImageNine(const Image::Ptr& image, const RECT& center, const Rect& dst,
                                  const Paint* paint) {
  if (!image || !device_) return;
  const int w = image->width(), h = image->height();
  if (center.left < 0 || center.top < 0 || center.right > w || center.bottom > h ||
      center.left >= center.right || center.top >= center.bottom) {
    drawImageRect(image, dst, false, paint);
    return;
  }
  // Fixed borders shrink in proportion when the destination is smaller than they are.
  auto divide = [](float d0, float d1, float fixedLo, float fixedHi, float out[4]) {
    // With borders 10 and 30, a length of 100 from 0 gives cuts 0, 10, 70, 100. A length of 20
    // scales the borders by 20 / 40 to 5 and 15, leaving no middle.
    const float len = d1 - d0, fixed = fixedLo + fixedHi;
    float lo = fixedLo, hi = fixedHi;
    if (fixed > len && fixed > 0) {
      lo = fixedLo * len / fixed;
      hi = fixedHi * len / fixed;
    }
    out[0] = d0;
    out[1] = d0 + lo;
    out[2] = d1 - hi;
    out[3] = d1;
  };
  float dx[4], dy[4];
  divide(dst.left, dst.right, float(center.left), float(w - center.right), dx);
  divide(dst.top, dst.bottom, float(center.top), float(h - center.bottom), dy);
  const float sx[4] = {0, float(center.left), float(center.right), float(w)};
  const float sy[4] = {0, float(center.top), float(center.bottom), float(h)};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const Rect s{sx[i], sy[j], sx[i + 1], sy[j + 1]};
      const Rect d{dx[i], dy[j], dx[i + 1], dy[j + 1]};
      // Cells without width or height are dropped by drawImageArea. Strict sampling keeps a
      // stretched middle from picking up border pixels at the cuts.
      drawImageArea(image, s, d, SamplingOptions{}, paint, true);
    }
  }
}

void CanvasImpl_Sk::preConcat(const M33& m) {
  // The new transform acts on points before the current one: after translate(10, 0), scale(2, 2)
  // takes x = 3 to 6 and then to 16.
  if (device_) device_->setMatrix(M33::Concat(device_->matrix(), m));
}

void CanvasImpl_Sk::translate(float dx, float dy) { preConcat(M33::Translate(dx, dy)); }
void CanvasImpl_Sk::scale(float sx, float sy) { preConcat(M33::Scale(sx, sy)); }
void CanvasImpl_Sk::rotate(float degrees, float px, float py) {
  preConcat(M33::Rotate(degrees, px, py));
}
void CanvasImpl_Sk::rotate(float degrees) { preConcat(M33::Rotate(degrees)); }
void CanvasImpl_Sk::skew(float sx, float sy) { preConcat(M33::Skew(sx, sy)); }

void CanvasImpl_Sk::concat(const Matrix::Ptr& matrix) {
  if (matrix) preConcat(ToM33(*matrix));
}

void CanvasImpl_Sk::setMatrix(const Matrix::Ptr& matrix) {
  // Replaces the matrix instead of adding to it; null stands for the default one, which
  // resetMatrix relies on.
  if (device_) device_->setMatrix(matrix ? ToM33(*matrix) : M33());
}

void CanvasImpl_Sk::resetMatrix() { setMatrix(nullptr); }

Matrix::Ptr CanvasImpl_Sk::getTotalMatrix() const {
  return MatrixImpl_Sk::Create(device_ ? device_->matrix() : M33());
}

void CanvasImpl_Sk::clipRect(const Rect& r, ClipOp op) {
  if (device_) device_->clipRect(r, op, false);
}

void CanvasImpl_Sk::clipRect(const RECT& r, ClipOp op) { clipRect(ToRect(r), op); }

void CanvasImpl_Sk::clipRRect(const RRect::Ptr& rrect, ClipOp op, bool antiAlias) {
  if (!rrect || !device_) return;
  if (rrect->getType() == RRect::kRect) {
    device_->clipRect(rrect->rect(), op, antiAlias);
    return;
  }
  auto p = PathImpl_Sk::Create();
  p->addRRect(rrect, PathDirection::kCW);
  device_->clipPath(p->data(), op, antiAlias);
}

void CanvasImpl_Sk::clipPath(const Path::Ptr& path, bool antiAlias) {
  clipPath(path, ClipOp::kIntersect, antiAlias);
}

void CanvasImpl_Sk::clipPath(const Path::Ptr& path, ClipOp op) { clipPath(path, op, false); }

void CanvasImpl_Sk::clipPath(const Path::Ptr& path, ClipOp op, bool antiAlias) {
  const PathData* d = DataOf(path);
  if (!d || !device_) return;
  device_->clipPath(*d, op, antiAlias);
}

void CanvasImpl_Sk::clipRegion(const Region::Ptr& region, ClipOp op) {
  auto* r = dynamic_cast<const RegionImpl_Sk*>(region.get());
  // A null region or one of another class leaves the clip as it was; it does not empty it.
  if (r && device_) device_->clipRegion(r->data(), op);
}

Rect CanvasImpl_Sk::getLocalClipBounds() const {
  if (!device_) return {};
  const RECT& b = device_->clip().bounds;
  if (b.left >= b.right || b.top >= b.bottom) return {};
  M33 inv;
  if (!device_->matrix().invert(&inv)) return {};
  // The bounds are widened by one device pixel on each side and then mapped to user space: 0 to
  // 100 at scale 2 gives -0.5 to 50.5. A matrix without an inverse gives an empty rectangle.
  return inv.mapRect(Rect{b.left - 1.0f, b.top - 1.0f, b.right + 1.0f, b.bottom + 1.0f});
}

void CanvasImpl_Sk::save() {
  if (device_) device_->save();
}

void CanvasImpl_Sk::restore() {
  if (device_) device_->restore();
}

ImageInfo CanvasImpl_Sk::imageInfo() const { return device_ ? device_->info() : ImageInfo{}; }

Image::Ptr CanvasImpl_Sk::makeImageSnapshot() const {
  if (!device_) return nullptr;
  auto raster = device_->snapshot();
  if (!raster) return nullptr;
  return ImageImpl_Sk::Create(raster);
}

}  // namespace qvr
