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

OpacityDC::OpacityDC(HDC target, const RECT& rc, int opacity, bool copyBackground)
    : target_(target),
      opacity_(opacity),
      rect_(&rc),
      width_(rc.right - rc.left),
      height_(rc.bottom - rc.top),
      copy_background_(copyBackground) {
  void* bits = nullptr;
  bitmap_ = CreateTopDownDIB32(width_, height_, &bits);
  if (bits == nullptr) {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    return;
  }
  pixels_ = static_cast<uint8_t*>(bits);
  dc_ = CreateCompatibleDC(target);
  previous_bitmap_ = SelectObject(dc_, bitmap_);
  SetBkMode(dc_, TRANSPARENT);
  // Drawing in the target's coordinates lands in the bitmap.
  SetViewportOrgEx(dc_, -rc.left, -rc.top, nullptr);

  target_pen_ = SelectObject(target, GetStockObject(BLACK_PEN));
  target_brush_ = SelectObject(target, GetStockObject(BLACK_BRUSH));
  target_font_ = SelectObject(target, GetStockObject(DEFAULT_GUI_FONT));
  SelectObject(dc_, target_pen_);
  SelectObject(dc_, target_brush_);
  SelectObject(dc_, target_font_);
  SetTextColor(dc_, GetTextColor(target));

  if (copyBackground) {
    BitBlt(dc_, rc.left, rc.top, width_, height_, target, rc.left, rc.top, SRCCOPY);
  }
  GdiFlush();
  const size_t count = static_cast<size_t>(width_) * height_;
  for (size_t i = 0; i < count; ++i) pixels_[i * 4 + 3] = 255;
}

OpacityDC::~OpacityDC() {
  if (dc_ == nullptr) return;
  GdiFlush();
  const size_t count = static_cast<size_t>(width_) * height_;
  uint32_t* pixel = reinterpret_cast<uint32_t*>(pixels_);
  for (size_t i = 0; i < count; ++i) {
    // Alpha 0 marks what GDI drew; everything else is discarded.
    if ((pixel[i] >> 24) != 0) {
      pixel[i] = 0;
    } else {
      pixel[i] |= 0xFF000000u;
    }
  }
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(opacity_), AC_SRC_ALPHA};
  AlphaBlend(target_, rect_->left, rect_->top, width_, height_, dc_, rect_->left, rect_->top,
             width_, height_, blend);
  SelectObject(dc_, previous_bitmap_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
  SelectObject(target_, target_pen_);
  SelectObject(target_, target_brush_);
  SelectObject(target_, target_font_);
}

}  // namespace UiLib
