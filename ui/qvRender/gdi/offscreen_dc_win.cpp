#include "ui/qvRender/gdi/offscreen_dc.h"

#include "ui/qvRender/dib_section.h"

namespace UiLib {

HBITMAP CreateTopDownDIB32(int width, int height, void** pixels) {
  *pixels = nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = CreateTopDownDIBSection(screen, width, height, 32, pixels);
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr) *pixels = nullptr;
  return bitmap;
}

COffscreenDC::COffscreenDC(HDC reference, int width, int height) : width_(width), height_(height) {
  dc_ = CreateCompatibleDC(reference);
  bitmap_ = CreateTopDownDIBSection(reference, width, height, bit_count_, &pixels_);
  if (dc_ != nullptr && bitmap_ != nullptr) previous_ = SelectObject(dc_, bitmap_);
}

COffscreenDC::~COffscreenDC() {
  if (dc_ != nullptr && previous_ != nullptr) SelectObject(dc_, previous_);
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  if (dc_ != nullptr) DeleteDC(dc_);
}

bool COffscreenDC::Resize(int width, int height) {
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  if (dc_ != nullptr && previous_ != nullptr) SelectObject(dc_, previous_);
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  pixels_ = nullptr;
  bitmap_ = CreateTopDownDIBSection(dc_, width, height, bit_count_, &pixels_);
  if (bitmap_ == nullptr) {
    pixels_ = nullptr;
    return false;
  }
  HGDIOBJ previous = SelectObject(dc_, bitmap_);
  if (previous_ == nullptr) previous_ = previous;
  return true;
}

namespace {

// The surface's memory DC and bitmap, kept for the thread and grown to the largest rectangle
// asked for: a label's border passes through an OpacityDC on every paint, and under Wine each
// new DC costs an X graphics context and a font selection (the X resources read from their
// files again), and each DIB section a mapping.
struct OpacityScratch {
  ~OpacityScratch() {
    if (dc != nullptr) {
      if (previous != nullptr) SelectObject(dc, previous);
      DeleteDC(dc);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
  // False when no bitmap of at least width x height can be had.
  bool Fit(int width, int height) {
    if (dc == nullptr) dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return false;
    if (bitmap != nullptr && width <= this->width && height <= this->height) return true;
    const int w = width > this->width ? width : this->width;
    const int h = height > this->height ? height : this->height;
    void* bits = nullptr;
    HBITMAP grown = CreateTopDownDIB32(w, h, &bits);
    if (grown == nullptr) return false;
    HGDIOBJ old = SelectObject(dc, grown);
    if (bitmap != nullptr) {
      DeleteObject(bitmap);
    } else {
      previous = old;
    }
    bitmap = grown;
    pixels = static_cast<uint8_t*>(bits);
    this->width = w;
    this->height = h;
    return true;
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  bool busy = false;
};

OpacityScratch& ThreadOpacityScratch() {
  thread_local OpacityScratch scratch;
  return scratch;
}

}  // namespace

OpacityDC::OpacityDC(HDC target, const RECT& rc, int opacity, bool copyBackground)
    : target_(target),
      opacity_(opacity),
      rect_(&rc),
      width_(rc.right - rc.left),
      height_(rc.bottom - rc.top),
      copy_background_(copyBackground) {
  if (width_ <= 0 || height_ <= 0) return;
  OpacityScratch& scratch = ThreadOpacityScratch();
  // A surface inside another one's life (none of the callers nests them) gets its own.
  if (scratch.busy || !scratch.Fit(width_, height_)) {
    void* bits = nullptr;
    bitmap_ = CreateTopDownDIB32(width_, height_, &bits);
    if (bitmap_ == nullptr) return;
    pixels_ = static_cast<uint8_t*>(bits);
    stride_ = width_;
    dc_ = CreateCompatibleDC(target);
    previous_bitmap_ = SelectObject(dc_, bitmap_);
  } else {
    scratch.busy = true;
    pixels_ = scratch.pixels;
    stride_ = scratch.width;
    dc_ = scratch.dc;
  }
  SetBkMode(dc_, TRANSPARENT);
  // Drawing in the target's coordinates lands in the bitmap, and only inside rc.
  SetViewportOrgEx(dc_, -rc.left, -rc.top, nullptr);
  SelectClipRgn(dc_, nullptr);
  IntersectClipRect(dc_, rc.left, rc.top, rc.right, rc.bottom);

  // The surface draws lines and outlines only, so the target's font stays where it is: under
  // Wine each font selection looks the X resources up again, and a label's border would pay
  // two of them on every paint.
  target_pen_ = SelectObject(target, GetStockObject(BLACK_PEN));
  target_brush_ = SelectObject(target, GetStockObject(BLACK_BRUSH));
  SelectObject(dc_, target_pen_);
  SelectObject(dc_, target_brush_);
  SetTextColor(dc_, GetTextColor(target));

  if (copyBackground) {
    BitBlt(dc_, rc.left, rc.top, width_, height_, target, rc.left, rc.top, SRCCOPY);
  }
  GdiFlush();
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = pixels_ + static_cast<size_t>(y) * stride_ * 4;
    for (int x = 0; x < width_; ++x) row[x * 4 + 3] = 255;
  }
}

OpacityDC::~OpacityDC() {
  if (dc_ == nullptr) return;
  GdiFlush();
  for (int y = 0; y < height_; ++y) {
    uint32_t* pixel = reinterpret_cast<uint32_t*>(pixels_) + static_cast<size_t>(y) * stride_;
    for (int x = 0; x < width_; ++x) {
      // Alpha 0 marks what GDI drew; everything else is discarded.
      if ((pixel[x] >> 24) != 0) {
        pixel[x] = 0;
      } else {
        pixel[x] |= 0xFF000000u;
      }
    }
  }
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(opacity_), AC_SRC_ALPHA};
  AlphaBlend(target_, rect_->left, rect_->top, width_, height_, dc_, rect_->left, rect_->top,
             width_, height_, blend);
  if (bitmap_ != nullptr) {
    SelectObject(dc_, previous_bitmap_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  } else {
    // The caller deletes its pen once the surface is gone: none of its objects stays selected.
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SelectObject(dc_, GetStockObject(BLACK_BRUSH));
    ThreadOpacityScratch().busy = false;
  }
  SelectObject(target_, target_pen_);
  SelectObject(target_, target_brush_);
}

}  // namespace UiLib
