#include <cstring>

#include "ui/qvRender/gdi/cpu_features.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/gdi/offscreen_dc.h"
#include "ui/qvRender/gdi/text_colorize.h"

namespace UiLib {

namespace {

COLORREF ToColorRef(DWORD argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

HFONT FontOf(GdiPaintHost* host, const ThemeFontValue& font) {
  const GdiFontInfo* info = host->GetFontInfoByRef(font);
  return info != nullptr ? info->font : nullptr;
}

}  // namespace

void CGdiRenderer::DrawText(HDC dc, GdiPaintHost* host, RECT& rc, const char16_t* text, DWORD argb,
                            const ThemeFontValue& font, UINT style) {
  if (text == nullptr || host == nullptr) return;
  style |= DT_NOPREFIX;
  HFONT hfont = FontOf(host, font);
  if (!host->IsLayered() || (style & DT_CALCRECT) != 0) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(argb));
    // While painting the font stays selected for the next text in it: each selection costs
    // Wine a lookup of the X resources. The paint restores the DC's font with its state.
    const HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
    if (hfont != nullptr && current != hfont) SelectObject(dc, hfont);
    DrawTextW(dc, text, -1, &rc, style);
    if ((style & DT_CALCRECT) != 0 && hfont != nullptr && current != hfont) {
      SelectObject(dc, current);
    }
    return;
  }
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  if (width <= 0 || height <= 0) return;
  void* bits = nullptr;
  HBITMAP bitmap = CreateTopDownDIB32(width, height, &bits);
  if (bitmap == nullptr) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old_bitmap = SelectObject(mem, bitmap);
  HGDIOBJ old_font = SelectObject(mem, hfont);
  // The coverage of the text as GDI blends it onto a window: Wine's (as Windows') smoothing
  // lends light text on dark more coverage than dark text on light, so white on black gave
  // dark text about three times the ink it has on a plain window. Dark text is drawn black
  // on white and its coverage read inverted; light text white on black.
  const uint32_t luma =
      (299 * ((argb >> 16) & 0xFF) + 587 * ((argb >> 8) & 0xFF) + 114 * (argb & 0xFF)) / 1000;
  const bool dark = luma < 128;
  SetBkMode(mem, OPAQUE);
  SetBkColor(mem, dark ? RGB(255, 255, 255) : RGB(0, 0, 0));
  SetTextColor(mem, dark ? RGB(0, 0, 0) : RGB(255, 255, 255));
  RECT local = {0, 0, width, height};
  // The opaque background covers only the text's own box: the rest is made white too.
  if (dark) memset(bits, 0xFF, size_t(width) * height * 4);
  DrawTextW(mem, text, -1, &local, style);
  GdiFlush();
  if (dark) {
    uint32_t* px = static_cast<uint32_t*>(bits);
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) px[i] = ~px[i];
  }
  ColorizeTextCoverage(static_cast<uint32_t*>(bits), static_cast<size_t>(width) * height, argb,
                       CpuHasSse2());
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(argb >> 24), AC_SRC_ALPHA};
  AlphaBlend(dc, rc.left, rc.top, width, height, mem, 0, 0, width, height, blend);
  SelectObject(mem, old_font);
  SelectObject(mem, old_bitmap);
  DeleteDC(mem);
  DeleteObject(bitmap);
}

SIZE CGdiRenderer::GetTextSize(HDC dc, GdiPaintHost* host, const char16_t* text,
                               const ThemeFontValue& font) {
  SIZE size = {0, 0};
  if (text == nullptr || host == nullptr) return size;
  SetBkMode(dc, TRANSPARENT);
  const GdiFontInfo* info = host->GetFontInfoByRef(font);
  HGDIOBJ old = SelectObject(dc, info != nullptr ? info->font : nullptr);
  const int length = lstrlenW(text);
  GetTextExtentPoint32W(dc, text, length, &size);
  if (info != nullptr && info->italic && length > 0) {
    ABCFLOAT abc = {};
    const UINT last = text[length - 1];
    if (GetCharABCWidthsFloatW(dc, last, last, &abc) && abc.abcfC < 0) {
      size.cx += static_cast<int>(-abc.abcfC);
    }
  }
  SelectObject(dc, old);
  return size;
}

void CGdiRenderer::RestoreAlphaColor(BYTE* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) {
    BYTE* p = pixels + i * 4;
    if (p[0] != 0 || p[1] != 0 || p[2] != 0) p[3] = 255;
  }
}

}  // namespace UiLib
