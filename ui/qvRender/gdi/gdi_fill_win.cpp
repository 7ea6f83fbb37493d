#include "ui/qvRender/gdi/color_adjust.h"
#include "ui/qvRender/gdi/detail/msimg32_win.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/gdi/offscreen_dc.h"

namespace UiLib {

namespace {

BYTE Alpha(DWORD argb) { return static_cast<BYTE>(argb >> 24); }
// GDI takes the red, green and blue bytes; alpha is applied by blending.
COLORREF ToColorRef(DWORD argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}
bool IsLayered(GdiPaintHost* host) { return host != nullptr && host->IsLayered(); }

// Draws with `pen` (and the null brush) either straight onto dc or through an opacity
// surface over rc, which then blends what was drawn at the colour's alpha.
template <typename Draw>
void StrokeThroughOpacity(HDC dc, HPEN pen, const RECT& rc, DWORD argb, GdiPaintHost* host,
                          bool copyBackground, Draw draw) {
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (Alpha(argb) != 0xFF || IsLayered(host)) {
    // The surface takes over the pen and brush now selected into dc.
    OpacityDC surface(dc, rc, Alpha(argb), copyBackground);
    if (surface.GetDC() != nullptr) draw(surface.GetDC());
  } else {
    draw(dc);
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

// The 1 x 1 bitmap that blends a colour over a rectangle, kept selected in its memory DC for
// the thread's life: a label's background is such a fill on every paint, and making the DIB
// section costs a look at the screen's DC each time.
struct ColorPixel {
  ColorPixel() {
    void* pixels = nullptr;
    bitmap = CreateTopDownDIB32(1, 1, &pixels);
    if (bitmap == nullptr) return;
    dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return;
    previous = SelectObject(dc, bitmap);
    bits = static_cast<DWORD*>(pixels);
  }
  ~ColorPixel() {
    if (dc != nullptr) {
      SelectObject(dc, previous);
      DeleteDC(dc);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
  ColorPixel(const ColorPixel&) = delete;
  ColorPixel& operator=(const ColorPixel&) = delete;
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
  DWORD* bits = nullptr;
};

ColorPixel& ThreadColorPixel() {
  thread_local ColorPixel pixel;
  return pixel;
}

// Pattern brushes of one row holding the exact 32-bit colour: a pattern copy writes the alpha
// byte too, so an opaque colour lands on a layered target without a per-pixel blend. Wine
// copies a pattern a pattern's width at a time, so the row is wide. Kept for the thread, a
// few colours at a time (a control's fill and border alternate).
class OpaqueBrush {
 public:
  ~OpaqueBrush() {
    for (Entry& entry : entries_) {
      if (entry.brush != nullptr) DeleteObject(entry.brush);
    }
  }
  HBRUSH For(DWORD argb) {
    for (Entry& entry : entries_) {
      if (entry.brush != nullptr && entry.argb == argb) return entry.brush;
    }
    Pattern pattern;
    pattern.header = {sizeof(BITMAPINFOHEADER), kWidth, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    for (DWORD& pixel : pattern.row) pixel = argb;
    HBRUSH brush = CreateDIBPatternBrushPt(&pattern, DIB_RGB_COLORS);
    if (brush == nullptr) return nullptr;
    Entry& slot = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    if (slot.brush != nullptr) DeleteObject(slot.brush);
    slot = {brush, argb};
    return brush;
  }

 private:
  static constexpr int kWidth = 512;
  static constexpr int kEntries = 8;
  struct Pattern {
    BITMAPINFOHEADER header;
    DWORD row[kWidth];
  };
  struct Entry {
    HBRUSH brush = nullptr;
    DWORD argb = 0;
  };
  Entry entries_[kEntries];
  int next_ = 0;
};

OpaqueBrush& ThreadOpaqueBrush() {
  thread_local OpaqueBrush brush;
  return brush;
}

// Copies the opaque colour into each rectangle (logical coordinates of dc); false when no
// brush can be had, and nothing is drawn then.
bool CopyOpaque(HDC dc, const RECT* rects, int count, DWORD argb) {
  HBRUSH brush = ThreadOpaqueBrush().For(argb);
  if (brush == nullptr) return false;
  HGDIOBJ old = SelectObject(dc, brush);
  for (int i = 0; i < count; ++i) {
    const RECT& r = rects[i];
    if (r.right > r.left && r.bottom > r.top) {
      PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    }
  }
  SelectObject(dc, old);
  return true;
}

}  // namespace

void CGdiRenderer::DrawColor(HDC dc, const RECT& rc, DWORD argb, GdiPaintHost* host) {
  if (Alpha(argb) == 0) return;
  if (Alpha(argb) == 0xFF && !IsLayered(host)) {
    const COLORREF old = SetBkColor(dc, ToColorRef(argb));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    SetBkColor(dc, old);
    return;
  }
  if (Alpha(argb) == 0xFF && CopyOpaque(dc, &rc, 1, argb)) return;
  ColorPixel& pixel = ThreadColorPixel();
  if (pixel.dc == nullptr) return;
  GdiFlush();
  *pixel.bits = argb | 0xFF000000u;
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, Alpha(argb), AC_SRC_ALPHA};
  AlphaBlend(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, pixel.dc, 0, 0, 1, 1,
             blend);
}

void CGdiRenderer::DrawGradient(HDC dc, const RECT& rc, DWORD argbTop, DWORD argbBottom,
                                int steps) {
  const int alpha = (Alpha(argbTop) + Alpha(argbBottom)) / 2;
  if (alpha == 0) return;
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  if (width <= 0 || height <= 0) return;
  HDC target = dc;
  RECT area = rc;
  HDC mem = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  if (alpha < 255) {
    mem = CreateCompatibleDC(dc);
    bitmap = CreateCompatibleBitmap(dc, width, height);
    if (mem == nullptr || bitmap == nullptr) {
      if (bitmap != nullptr) DeleteObject(bitmap);
      if (mem != nullptr) DeleteDC(mem);
      return;
    }
    previous = SelectObject(mem, bitmap);
    target = mem;
    area = {0, 0, width, height};
  }
  if (auto gradient_fill = detail::GradientFillEntry()) {
    auto channel = [](DWORD argb, int shift) {
      return static_cast<COLOR16>(((argb >> shift) & 0xFF) << 8);
    };
    TRIVERTEX vertices[2] = {
        {area.left, area.top, channel(argbTop, 16), channel(argbTop, 8), channel(argbTop, 0),
         channel(argbTop, 24)},
        {area.right, area.bottom, channel(argbBottom, 16), channel(argbBottom, 8),
         channel(argbBottom, 0), channel(argbBottom, 24)}};
    GRADIENT_RECT mesh = {0, 1};
    gradient_fill(target, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
  } else {
    detail::FillGradientBands(target, area, argbTop, argbBottom, steps);
  }
  if (mem != nullptr) {
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha), AC_SRC_ALPHA};
    detail::GradientAlphaBlend()(dc, rc.left, rc.top, width, height, mem, 0, 0, width, height,
                                 blend);
    SelectObject(mem, previous);
    DeleteObject(bitmap);
    DeleteDC(mem);
  }
}

void CGdiRenderer::DrawLine(HDC dc, const RECT& points, int width, DWORD argb, GdiPaintHost* host,
                            int penStyle) {
  RECT rc = points;
  if (points.left == points.right) rc.right += width;
  if (points.top == points.bottom) rc.bottom += width;
  StrokeThroughOpacity(dc, CreatePen(penStyle, width, ToColorRef(argb)), rc, argb, host, true,
                       [&](HDC target) {
                         MoveToEx(target, points.left, points.top, nullptr);
                         LineTo(target, points.right, points.bottom);
                       });
}

void CGdiRenderer::DrawRect(HDC dc, const RECT& rc, int width, DWORD argb, GdiPaintHost* host) {
  if (Alpha(argb) == 0xFF && IsLayered(host) && width == 1 && rc.right - rc.left > 2 &&
      rc.bottom - rc.top > 2) {
    // A one-pixel outline is four one-pixel bands (wider pens round their corners).
    const RECT bands[4] = {{rc.left, rc.top, rc.right, rc.top + 1},
                           {rc.left, rc.bottom - 1, rc.right, rc.bottom},
                           {rc.left, rc.top + 1, rc.left + 1, rc.bottom - 1},
                           {rc.right - 1, rc.top + 1, rc.right, rc.bottom - 1}};
    if (CopyOpaque(dc, bands, 4, argb)) return;
  }
  StrokeThroughOpacity(
      dc, CreatePen(PS_INSIDEFRAME, width, ToColorRef(argb)), rc, argb, host, false,
      [&](HDC target) { Rectangle(target, rc.left, rc.top, rc.right, rc.bottom); });
}

void CGdiRenderer::DrawRoundRect(HDC dc, const RECT& rc, int width, int cornerWidth,
                                 int cornerHeight, DWORD argb) {
  HPEN pen = CreatePen(PS_INSIDEFRAME, width, ToColorRef(argb));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, cornerWidth, cornerHeight);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

DWORD CGdiRenderer::AdjustColor(DWORD colour, short hue, short saturation, short lightness) {
  return AdjustColorHsl(colour, hue, saturation, lightness);
}

}  // namespace UiLib
