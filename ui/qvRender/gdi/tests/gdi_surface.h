// A 32-bit top-down memory surface for the GDI tests, with pixel access.
#pragma once

#include <cstdint>

#include "testing/pixel_probe.h"
#include "ui/qvRender/gdi/offscreen_dc.h"

namespace UiLib::testing {

// Owns a memory DC with a 32-bit bitmap selected into it, so a test draws through dc() and reads
// the result straight from bits_. Rows carry no padding, so pixel (x, y) sits at index y * width_
// + x; callers keep x and y inside the size.
class Surface {
 public:
  Surface(int width, int height, uint32_t fill = 0xFFFFFFFF) : width_(width), height_(height) {
    bitmap_ = CreateTopDownDIB32(width, height, &bits_);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
    Fill(fill);
  }
  // The bitmap leaves the DC first, because GDI does not delete a bitmap that is still selected.
  ~Surface() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  uint32_t* pixels() const { return static_cast<uint32_t*>(bits_); }
  void Fill(uint32_t argb) {
    // GDI may batch its drawing; the flush finishes it before the CPU touches the pixels.
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) pixels()[i] = argb;
  }
  void Set(int x, int y, uint32_t argb) {
    GdiFlush();
    pixels()[y * width_ + x] = argb;
  }
  // 0xAARRGGBB as stored.
  uint32_t At(int x, int y) const {
    GdiFlush();
    return pixels()[y * width_ + x];
  }
  pavoke::testing::PixelView View() const {
    GdiFlush();
    return {bits_, width_, height_, static_cast<size_t>(width_) * 4};
  }
  // Every pixel outside `except` still holds `argb`.
  bool UnchangedOutside(const RECT& except, uint32_t argb) const {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const POINT p = {x, y};
        // PtInRect leaves out the right and bottom edges, so an empty rectangle makes this check
        // the whole surface.
        if (!PtInRect(&except, p) && At(x, y) != argb) return false;
      }
    }
    return true;
  }

 private:
  int width_;
  int height_;
  void* bits_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

inline int Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

}  // namespace UiLib::testing
