/*
 * Measures text and extracts glyph outlines with FreeType, reading font units and doing the
 * scaling here. Methods that need glyph data get a face from effectiveFace(), which falls back to
 * the font manager's default, and scale by size over units per em. Outlines come from
 * GlyphOutline() and are either mapped by outlineMatrix() or handed out beside that matrix. Widths
 * and boxes come from getWidthsBounds(), on which measureText(), getWidths(), getPos() and
 * getXPos() rest. FreeType's y axis points up and is negated here, so heights above the baseline
 * are negative.
 */
#include "ui/qvRender/font.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "ui/qvRender/font_mgr.h"

namespace qvr {

using detail::Face;
using detail::FaceData;
using detail::M33;
using detail::PathData;

namespace detail {

// Gives the outline in font units with y downwards. A glyph without one, such as a space, returns
// false. *out is emptied first, but a failure during decomposition can leave part of an outline in
// it.
bool GlyphOutline(const FaceData& face, uint16_t glyph, PathData* out) {
  *out = PathData();
  FT_Face f = face.face();
  // Loading fills the face's glyph slot and replaces what the previous load put there, so the
  // outline is copied into *out before returning.
  if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      f->glyph->format != FT_GLYPH_FORMAT_OUTLINE || f->glyph->outline.n_points == 0) {
    return false;
  }
  // Zeroed shift and delta make FreeType pass the coordinates through unchanged.
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* u) {
    auto* p = static_cast<PathData*>(u);
    // FreeType does not report the end of a contour, so each new one closes the one before; the
    // last is closed after the decomposition.
    if (!p->verbs.empty()) p->close();
    p->moveTo(float(to->x), -float(to->y));
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* u) {
    static_cast<PathData*>(u)->lineTo(float(to->x), -float(to->y));
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
    static_cast<PathData*>(u)->quadTo(float(c->x), -float(c->y), float(to->x), -float(to->y));
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    static_cast<PathData*>(u)->cubicTo(float(c1->x), -float(c1->y), float(c2->x), -float(c2->y),
                                       float(to->x), -float(to->y));
    return 0;
  };
  if (FT_Outline_Decompose(&f->glyph->outline, &funcs, out) != 0) return false;
  if (!out->verbs.empty()) out->close();
  return !out->verbs.empty();
}

}  // namespace detail

namespace {

void CopyInto(const PathData& d, const Path::Ptr& path) {
  path->reset();
  // Index of the first point of the current verb. It must advance by exactly the points that verb
  // owns, or later segments would read the wrong ones.
  size_t pi = 0;
  for (uint8_t v : d.verbs) {
    const Point* p = d.points.data() + pi;
    switch (v) {
      case kMove_Verb:
        path->moveTo(p[0].x, p[0].y);
        break;
      case kLine_Verb:
        path->lineTo(p[0].x, p[0].y);
        break;
      case kQuad_Verb:
        path->quadTo(p[0].x, p[0].y, p[1].x, p[1].y);
        break;
      case kCubic_Verb:
        path->cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
      case kClose_Verb:
        path->close();
        break;
      default:
        break;
    }
    pi += detail::PointsInVerb(v);
  }
}

// How far a stroking paint grows the ink.
float StrokeOutset(const Paint* paint) {
  if (!paint) return 0;
  // The shift binds tighter than the mask, so this picks out the two-bit style field.
  const int style = paint->flags >> Paint::kStyleShift & 3;
  if (style != 1 && style != 2) return 0;
  // A width below 1 counts as 1: width 0 grows the ink by 0.5 on each side, width 4 by 2.
  return std::max(paint->strokeWidth, 1.0f) / 2;
}

// Ink bounds of one glyph in font units, y downwards; a colour bitmap's are its advance
// between the ascender and the descender.
Rect GlyphBoundsUnits(const FaceData& face, uint16_t glyph) {
  if (face.colourBitmaps()) {
    const int32_t advance = face.advance(glyph);
    if (advance <= 0) return {};
    return {0, -float(face.ascender()), float(advance), -float(face.descender())};
  }
  FT_BBox box;
  if (!face.outlineBox(glyph, &box)) return {};
  // The flip makes yMax the top: yMax 700 and yMin -200 give top -700 and bottom 200.
  return {float(box.xMin), -float(box.yMax), float(box.xMax), -float(box.yMin)};
}

Rect Union(const Rect& a, const Rect& b) {
  // An empty rect adds nothing; without these tests the zero box of a blank glyph would pull the
  // union to the origin.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace

Font::Ptr Font::Make(Typeface::Ptr typeface, float size) {
  if (!typeface) return nullptr;
  // A typeface of another class gives a null face, and the font then works with the default one.
  // Only a null typeface yields no font.
  auto* impl = dynamic_cast<TypefaceImpl_Sk*>(typeface.get());
  return std::make_shared<FontImpl_Sk>(impl ? impl->face() : nullptr, size);
}

Font::Ptr Font::Make(const char* familyUtf8, const FontStyle* style, float size) {
  const FontStyle s = style ? *style : FontStyle();
  Face face = FontMgr::Default().matchFamilyStyle(familyUtf8, s);
  // A family without a bold face (most CJK fonts) still draws bold: FreeType emboldens it.
  const bool embolden =
      face && s.weight() >= 600 && FontStyle::FromValue(face->style()).weight() < 600;
  // The face is moved away here, so embolden has to be worked out beforehand.
  auto font = std::make_shared<FontImpl_Sk>(std::move(face), size);
  font->setEmbolden(embolden);
  return font;
}

FontImpl_Sk::FontImpl_Sk(Face face, float size)
    : face_(std::move(face)), size_(ClampedSize(size)) {}

// The result can be null when the manager has no default face to give, so callers must allow for
// that.
Face FontImpl_Sk::effectiveFace() const {
  return face_ ? face_ : FontMgr::Default().defaultFace(FontStyle());
}

float FontImpl_Sk::unitScale() const {
  Face f = effectiveFace();
  // Size 16 with 1000 units per em gives 0.016. Without a face the scale is 0.
  return f ? size_ / float(f->unitsPerEm()) : 0;
}

M33 FontImpl_Sk::outlineMatrix(const FaceData& face) const {
  const float s = size_ / float(face.unitsPerEm());
  M33 m;
  m.m[M33::kScaleX] = s * scaleX_;
  // Skew multiplies y, which is negative above the baseline, so a negative skewX_ leans the top to
  // the right. scaleX_ has no part in it, and getWidthsBounds() must keep to the same formula.
  m.m[M33::kSkewX] = s * skewX_;
  m.m[M33::kScaleY] = s;
  return m;
}

// Adds at most one left and right pair per glyph, spanning everything of it inside the band.
// Glyphs that miss the band add nothing, so pairs cannot be matched to glyphs by index.
std::vector<float> FontImpl_Sk::getIntercepts(const uint16_t glyphs[], int count, const Point pos[],
                                              float top, float bottom, const Paint* paint) const {
  std::vector<float> out;
  Face f = effectiveFace();
  // Written as a negation so that a NaN bound is turned away too.
  if (!f || !glyphs || !pos || count <= 0 || !(top < bottom)) return out;
  const M33 m = outlineMatrix(*f);
  const float grow = StrokeOutset(paint);
  for (int i = 0; i < count; ++i) {
    PathData d;
    if (!detail::GlyphOutline(*f, glyphs[i], &d)) continue;
    // The outline is scaled first and then moved to its position, which puts it in the same space
    // as top and bottom.
    d.mapPoints(M33::Concat(M33::Translate(pos[i].x, pos[i].y), m));
    // Flattened edges: the x range of every piece of an edge inside the band.
    float lo = INFINITY, hi = -INFINITY;
    auto edge = [&](Point a, Point b) {
      // With a above b, clipping takes one max and one min. An edge from (0, 0) to (10, 10) and a
      // band from 2 to 4 give x from 2 to 4.
      if (a.y > b.y) std::swap(a, b);
      if (b.y < top || a.y > bottom) return;
      auto xAt = [&](float y) {
        // A level edge would divide by zero. Its start is enough, since its other end begins the
        // next edge of the closed contour.
        return a.y == b.y ? a.x : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
      };
      const float x0 = xAt(std::max(a.y, top)), x1 = xAt(std::min(b.y, bottom));
      lo = std::min({lo, x0, x1});
      hi = std::max({hi, x0, x1});
    };
    size_t pi = 0;
    Point cur{}, start{};
    for (uint8_t v : d.verbs) {
      const Point* p = d.points.data() + pi;
      switch (v) {
        case kMove_Verb:
          cur = start = p[0];
          break;
        case kLine_Verb:
          edge(cur, p[0]);
          cur = p[0];
          break;
        case kQuad_Verb:
          // Eight straight pieces stand in for the curve. Both points are computed from cur, so it
          // must stay at the curve's start until the loop is over.
          for (int k = 1; k <= 8; ++k) {
            const float t = k / 8.0f, u = 1 - t;
            const Point q{u * u * cur.x + 2 * u * t * p[0].x + t * t * p[1].x,
                          u * u * cur.y + 2 * u * t * p[0].y + t * t * p[1].y};
            const float pt = (k - 1) / 8.0f, pu = 1 - pt;
            const Point prev{pu * pu * cur.x + 2 * pu * pt * p[0].x + pt * pt * p[1].x,
                             pu * pu * cur.y + 2 * pu * pt * p[0].y + pt * pt * p[1].y};
            edge(prev, q);
          }
          cur = p[1];
          break;
        case kCubic_Verb: {
          Point prev = cur;
          // The same eight steps, but the end of each piece is carried over as the start of the
          // next.
          for (int k = 1; k <= 8; ++k) {
            const float t = k / 8.0f, u = 1 - t;
            const Point q{u * u * u * cur.x + 3 * u * u * t * p[0].x + 3 * u * t * t * p[1].x +
                              t * t * t * p[2].x,
                          u * u * u * cur.y + 3 * u * u * t * p[0].y + 3 * u * t * t * p[1].y +
                              t * t * t * p[2].y};
            edge(prev, q);
            prev = q;
          }
          cur = p[2];
          break;
        }
        case kClose_Verb:
          // The closing line has no verb of its own, yet it can cross the band like any other
          // edge.
          edge(cur, start);
          cur = start;
          break;
        default:
          break;
      }
      pi += detail::PointsInVerb(v);
    }
    // False when no edge touched the band, as lo is then still above hi.
    if (lo <= hi) {
      out.push_back(lo - grow);
      out.push_back(hi + grow);
    }
  }
  return out;
}

// Returns the line spacing; metrics may be null when only that is wanted. Without a face or a
// positive size, the default FontMetrics is used.
float FontImpl_Sk::getMetrics(FontMetrics* metrics) const {
  FontMetrics m;
  Face f = effectiveFace();
  if (f && size_ > 0) {
    FT_Face ft = f->face();
    const float s = unitScale();
    // Horizontal measures also take scaleX_; vertical ones use s alone.
    const float sx = s * scaleX_;
    float ascender = float(f->ascender()), descender = float(f->descender()),
          height = float(f->lineHeight());
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && (os2->fsSelection & (1u << 7))) {
      // USE_TYPO_METRICS: the typographic values are the line metrics.
      ascender = os2->sTypoAscender;
      descender = os2->sTypoDescender;
      height = float(os2->sTypoAscender - os2->sTypoDescender + os2->sTypoLineGap);
    }
    m.fAscent = -ascender * s;
    m.fDescent = -descender * s;
    // What the line height leaves after ascent and descent: 1200 - (800 + 200) = 200 units, or 3.2
    // at a scale of 0.016. A negative gap counts as 0.
    m.fLeading = std::max(0.0f, (height - (ascender - descender)) * s);
    const FT_BBox& box = f->bbox();
    m.fTop = -float(box.yMax) * s;
    m.fBottom = -float(box.yMin) * s;
    m.fXMin = float(box.xMin) * sx;
    m.fXMax = float(box.xMax) * sx;
    m.fMaxCharWidth = m.fXMax - m.fXMin;
    // FreeType marks a missing OS/2 table with version 0xFFFF, and its fields must not be used
    // then.
    if (os2 && os2->version != 0xFFFF) {
      m.fAvgCharWidth = float(os2->xAvgCharWidth) * sx;
      // The x-height and cap height fields exist from version 2 of the table.
      if (os2->version >= 2) {
        m.fXHeight = float(os2->sxHeight) * s;
        m.fCapHeight = float(os2->sCapHeight) * s;
      }
      m.fStrikeoutThickness = float(os2->yStrikeoutSize) * s;
      m.fStrikeoutPosition = -float(os2->yStrikeoutPosition) * s;
      m.fFlags |= FontMetrics::kStrikeoutThicknessIsValid_Flag |
                  FontMetrics::kStrikeoutPositionIsValid_Flag;
    }
    // When the table gives no x-height, the top of the letter x stands in, negated because y runs
    // downwards.
    if (m.fXHeight == 0) {
      const Rect x = GlyphBoundsUnits(*f, f->glyphOf('x'));
      m.fXHeight = -x.top * s;
    }
    // The flags are set only along with a positive thickness, so a caller can tell that the font
    // has underline values.
    if (ft->underline_thickness > 0) {
      m.fUnderlineThickness = float(ft->underline_thickness) * s;
      m.fUnderlinePosition = -float(ft->underline_position) * s;
      m.fFlags |= FontMetrics::kUnderlineThicknessIsValid_Flag |
                  FontMetrics::kUnderlinePositionIsValid_Flag;
    }
  }
  if (metrics) *metrics = m;
  return m.fDescent - m.fAscent + m.fLeading;
}

Font::Ptr FontImpl_Sk::makeWithSize(float size) const {
  // Copies the whole font, so scale and skew carry over and only the size changes.
  auto f = std::make_shared<FontImpl_Sk>(*this);
  f->setSize(size);
  return f;
}

Typeface::Ptr FontImpl_Sk::getTypeface() const {
  // Null when the font relies on the default face; refTypefaceOrDefault() returns that face
  // instead.
  return face_ ? std::make_shared<TypefaceImpl_Sk>(face_) : nullptr;
}

Typeface::Ptr FontImpl_Sk::refTypefaceOrDefault() const {
  Face f = effectiveFace();
  return f ? std::make_shared<TypefaceImpl_Sk>(f) : nullptr;
}

void FontImpl_Sk::setTypeface(Typeface::Ptr typeface) {
  auto* impl = dynamic_cast<TypefaceImpl_Sk*>(typeface.get());
  // A null typeface, or one of another class, sends the font back to the default face.
  face_ = impl ? impl->face() : nullptr;
}

int FontImpl_Sk::textToGlyphs(const void* text, size_t byteLength, TextEncoding encoding,
                              uint16_t glyphs[], int capacity) const {
  Face f = effectiveFace();
  const std::vector<uint16_t> g = detail::GlyphsOf(f.get(), text, byteLength, encoding);
  if (glyphs) {
    for (int i = 0; i < capacity && i < int(g.size()); ++i) glyphs[i] = g[i];
  }
  // The full count even when capacity cut the copy short, so a call with null glyphs tells how
  // much room is needed.
  return int(g.size());
}

uint16_t FontImpl_Sk::unicharToGlyph(int32_t uni) const {
  Face f = effectiveFace();
  return f ? f->glyphOf(uni) : 0;
}

void FontImpl_Sk::unicharsToGlyphs(const int32_t uni[], int count, uint16_t glyphs[]) const {
  if (!uni || !glyphs) return;
  for (int i = 0; i < count; ++i) glyphs[i] = unicharToGlyph(uni[i]);
}

float FontImpl_Sk::measureText(const void* text, size_t byteLength, TextEncoding encoding,
                               Rect* bounds, const Paint* paint) const {
  // The temporary Face lives until the end of this statement, which keeps the raw pointer valid
  // during the call.
  const std::vector<uint16_t> g =
      detail::GlyphsOf(effectiveFace().get(), text, byteLength, encoding);
  std::vector<float> widths(g.size());
  std::vector<Rect> boxes(g.size());
  getWidthsBounds(g.data(), int(g.size()), widths.data(), boxes.data(), paint);
  float x = 0;
  Rect ink{};
  for (size_t i = 0; i < g.size(); ++i) {
    const Rect& b = boxes[i];
    // Boxes are relative to their own glyph, so the pen position is added: after an advance of 10,
    // a box from 1 to 7 covers 11 to 17. Blank glyphs move the pen but add no ink.
    if (!b.isEmpty()) ink = Union(ink, {b.left + x, b.top, b.right + x, b.bottom});
    x += widths[i];
  }
  if (bounds) *bounds = ink;
  return x;
}

float FontImpl_Sk::measureText(const void* text, size_t byteLength, TextEncoding encoding,
                               Rect* bounds) const {
  return measureText(text, byteLength, encoding, bounds, nullptr);
}

void FontImpl_Sk::getWidths(const uint16_t glyphs[], int count, float widths[]) const {
  getWidthsBounds(glyphs, count, widths, nullptr, nullptr);
}

void FontImpl_Sk::getWidths(const uint16_t glyphs[], int count, float widths[],
                            Rect bounds[]) const {
  getWidthsBounds(glyphs, count, widths, bounds, nullptr);
}

void FontImpl_Sk::getWidthsBounds(const uint16_t glyphs[], int count, float widths[], Rect bounds[],
                                  const Paint* paint) const {
  // Returns with the caller's arrays untouched.
  if (!glyphs || count <= 0) return;
  Face f = effectiveFace();
  const float s = unitScale(), sx = s * scaleX_;
  const float grow = StrokeOutset(paint);
  for (int i = 0; i < count; ++i) {
    if (widths) widths[i] = f ? float(f->advance(glyphs[i])) * sx : 0;
    if (bounds) {
      Rect b = f ? GlyphBoundsUnits(*f, glyphs[i]) : Rect{};
      if (!b.isEmpty()) {
        // The skew leans the top and bottom edges sideways.
        const float l0 = b.left * sx + skewX_ * b.top * s, l1 = b.left * sx + skewX_ * b.bottom * s;
        // With skewX_ at -0.25, a scaled top of -12 shifts that edge right by 3, so either end may
        // be the outermost.
        const float r0 = b.right * sx + skewX_ * b.top * s,
                    r1 = b.right * sx + skewX_ * b.bottom * s;
        // The corners are computed before b is overwritten. The outset is added after scaling
        // because it is not in font units.
        b = {std::min(l0, l1) - grow, b.top * s - grow, std::max(r0, r1) + grow,
             b.bottom * s + grow};
      }
      bounds[i] = b;
    }
  }
}

void FontImpl_Sk::getPos(const uint16_t glyphs[], int count, Point pos[], Point origin) const {
  if (!glyphs || !pos || count <= 0) return;
  std::vector<float> w(static_cast<size_t>(count));
  getWidths(glyphs, count, w.data());
  float x = origin.x;
  for (int i = 0; i < count; ++i) {
    // Stored before the advance is added: advances 10 and 8 from x = 5 give 5 and 15.
    pos[i] = {x, origin.y};
    x += w[size_t(i)];
  }
}

// The same walk as getPos(), for callers that need no y.
void FontImpl_Sk::getXPos(const uint16_t glyphs[], int count, float xpos[], float originX) const {
  if (!glyphs || !xpos || count <= 0) return;
  std::vector<float> w(static_cast<size_t>(count));
  getWidths(glyphs, count, w.data());
  float x = originX;
  for (int i = 0; i < count; ++i) {
    xpos[i] = x;
    x += w[size_t(i)];
  }
}

bool FontImpl_Sk::getPath(uint16_t glyph, const Path::Ptr& path) const {
  if (!path) return false;
  Face f = effectiveFace();
  PathData d;
  // On failure the caller's path stays as it was; on success CopyInto() replaces its contents.
  if (!f || !detail::GlyphOutline(*f, glyph, &d)) return false;
  d.mapPoints(outlineMatrix(*f));
  CopyInto(d, path);
  return true;
}

void FontImpl_Sk::getPaths(const uint16_t glyphs[], int count, GlyphPathProc proc,
                           void* ctx) const {
  if (!proc || !glyphs) return;
  Face f = effectiveFace();
  for (int i = 0; i < count; ++i) {
    auto path = Path::Make();
    PathData d;
    // The path stays in font units, unlike that of getPath(), and the matrix passed beside it does
    // the scaling.
    if (f && detail::GlyphOutline(*f, glyphs[i], &d)) CopyInto(d, path);
    auto matrix = MatrixImpl_Sk::Create(f ? outlineMatrix(*f) : M33());
    // Called for every glyph, with an empty path where there is no outline, so the calls stay in
    // step with glyphs[].
    proc(path, matrix, ctx);
  }
}

}  // namespace qvr
