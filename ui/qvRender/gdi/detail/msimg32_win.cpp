/*
 * Finds the msimg32 blend and gradient functions at run time and supplies plain GDI substitutes.
 * The two blend getters resolve a missing function to OwnAlphaBlend themselves, so their callers
 * need no null test. GradientFillEntry can return null, and its caller then has to call
 * FillGradientBands. Function-local statics keep each result for the life of the process.
 */
#include "ui/qvRender/gdi/detail/msimg32_win.h"

#include <cstdint>
#include <vector>

#include "platform/system_function.h"
#include "ui/qvRender/gdi/offscreen_dc.h"

namespace UiLib::detail {

namespace {

HMODULE Msimg32() {
  // From the system folder only, so that no msimg32.dll beside the program is taken.
  static const HMODULE module =
      LoadLibraryExW(u"msimg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // A failed load is remembered as null and not tried again. The module is not freed here, so the
  // cached function pointers stay usable.
  return module;
}

AlphaBlendFunction LookUpAlphaBlend() {
  auto fn = pavoke::platform::ModuleFunction<AlphaBlendFunction>(Msimg32(), "AlphaBlend");
  return fn != nullptr ? fn : &OwnAlphaBlend;
}

// One temporary 32-bit surface for the own blend.
struct Surface {
  explicit Surface(int w, int h) {
    bitmap = CreateTopDownDIB32(w, h, &bits);
    if (bitmap != nullptr) {
      dc = CreateCompatibleDC(nullptr);
      previous = SelectObject(dc, bitmap);
    }
  }
  // The old bitmap is selected back first because GDI does not delete a bitmap that is still
  // selected into a device context.
  ~Surface() {
    if (dc != nullptr) {
      SelectObject(dc, previous);
      DeleteDC(dc);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
};

}  // namespace

AlphaBlendFunction ImageAlphaBlend() {
  static const AlphaBlendFunction fn = LookUpAlphaBlend();
  return fn;
}

AlphaBlendFunction GradientAlphaBlend() {
  static const AlphaBlendFunction fn = LookUpAlphaBlend();
  return fn;
}

GradientFillFunction GradientFillEntry() {
  static const GradientFillFunction fn =
      pavoke::platform::ModuleFunction<GradientFillFunction>(Msimg32(), "GradientFill");
  return fn;
}

BOOL WINAPI OwnAlphaBlend(HDC dest, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw,
                          int sh, BLENDFUNCTION blend) {
  Surface from(dw, dh);
  Surface to(dw, dh);
  if (from.bits == nullptr || to.bits == nullptr) return FALSE;
  SetStretchBltMode(from.dc, COLORONCOLOR);
  StretchBlt(from.dc, 0, 0, dw, dh, src, sx, sy, sw, sh, SRCCOPY);
  // The mixing loop reads the destination colours from this copy, and dest itself changes only at
  // the last BitBlt.
  BitBlt(to.dc, 0, 0, dw, dh, dest, dx, dy, SRCCOPY);
  // GDI may batch its calls, so they must be finished before the pixels are read through the bits
  // pointers.
  GdiFlush();
  const uint8_t* s = static_cast<const uint8_t*>(from.bits);
  uint8_t* d = static_cast<uint8_t*>(to.bits);
  const size_t count = static_cast<size_t>(dw) * dh;
  for (size_t i = 0; i < count; ++i, s += 4, d += 4) {
    // With constant alpha 128 and source alpha 255, a is about 0.502; source 200 over destination
    // 100 gives 150.
    const double a = blend.SourceConstantAlpha * s[3] / 255.0 / 255.0;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(s[c] * a + d[c] * (1 - a));
    d[3] = 0;
  }
  BitBlt(dest, dx, dy, dw, dh, to.dc, 0, 0, SRCCOPY);
  return TRUE;
}

void FillGradientBands(HDC dc, const RECT& rc, DWORD argbTop, DWORD argbBottom, int steps) {
  const int n = steps >= 16 ? 16 : 8;
  const int height = rc.bottom - rc.top;
  for (int i = 0; i < n; ++i) {
    // Band 0 is the lowest, and neighbours compute their shared edge alike, so rounding leaves no
    // gap: height 100 in 8 bands gives 12 rows, then 13.
    RECT band = {rc.left, rc.bottom - ((i + 1) * height) / n, rc.right,
                 rc.bottom - (i * height) / n};
    // A rectangle with fewer rows than bands yields empty ones; at height 4, band 0 has 4 / 8 = 0
    // rows.
    if (band.top >= band.bottom) continue;
    auto channel = [&](int shift) {
      const int bottom = (argbBottom >> shift) & 0xFF;
      const int top = (argbTop >> shift) & 0xFF;
      // Band 0 has the pure bottom colour, while the last band stops short of the top one: from 0
      // to 255 in 8 bands it is 255 * 7 / 8 = 223.
      return static_cast<BYTE>((bottom * (n - i) + top * i) / n);
    };
    HBRUSH brush = CreateSolidBrush(RGB(channel(16), channel(8), channel(0)));
    FillRect(dc, &band, brush);
    DeleteObject(brush);
  }
}

}  // namespace UiLib::detail
