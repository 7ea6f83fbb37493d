// The engine's GDI drawing functions: images loaded into premultiplied DIB sections and drawn
// as nine-grids with tiling, fading and holes, and ARGB colours filled and stroked so that
// translucent colours and layered windows work with GDI. Colours are 0xAARRGGBB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/base/ui_string.h"
#include "ui/qvRender/canvas.h"
#include "ui/qvRender/font.h"
#include "ui/qvRender/gdi/gdi_image.h"
#include "ui/qvRender/gdi/gdi_host.h"

// The A/W guard macros of the Windows headers would hide the members of these names.
#undef LoadImage
#undef DrawText

namespace UiLib {

class CGdiRenderer {
 public:
  // An owned record (free it with FreeImage); null when the file is missing, cannot be
  // decoded or is over the decoding caps. windowScale is 0 while the window has none.
  static GdiImageRecord* LoadImage(const CUiString& name, bool scale, int width, int height,
                                   DWORD mask, DWORD maskReplacement, float windowScale,
                                   bool premultiplyBeforeResize);
  // The same from encoded bytes in memory (a module resource), which have no DPI variants.
  static GdiImageRecord* LoadImageFromMemory(const void* bytes, size_t size, bool scale, int width,
                                             int height, DWORD mask, DWORD maskReplacement,
                                             float windowScale, bool premultiplyBeforeResize);
  static void FreeImage(GdiImageRecord* record);

  // The nine-grid blit of `source` (bitmap pixels) into `dest`; pieces outside `paint` are
  // skipped. corners are the insets in bitmap pixels.
  static void DrawImage(HDC dc, HBITMAP bitmap, const RECT& dest, const RECT& paint,
                        const RECT& source, const RECT& corners, bool alphaChannel, BYTE fade,
                        bool hole, bool xTiled, bool yTiled);
  // Draws the images of a description and an optional modifier description; false only
  // without a device context or a host.
  static bool DrawImageString(HDC dc, GdiPaintHost* host, const RECT& item, const RECT& paint,
                              const ThemeImageValue& image, const char16_t* modifier);
  // The canvas painting's description parser: the outputs hold the caller's defaults.
  static void ParseImageString(const char16_t* description, CUiString& file, CUiString& resType,
                               RECT& source, RECT& corner, RECT& dest, DWORD& mask, BYTE& fade,
                               bool& hole, bool& xTiled, bool& yTiled, bool& scale,
                               SIZE& scaleSize);

  // A colour with alpha 0 draws nothing.
  static void DrawColor(HDC dc, const RECT& rc, DWORD argb, GdiPaintHost* host);
  // Vertical, top colour to bottom colour, at the average of their alphas.
  static void DrawGradient(HDC dc, const RECT& rc, DWORD argbTop, DWORD argbBottom, int steps);
  // From (left, top) to (right, bottom).
  static void DrawLine(HDC dc, const RECT& points, int width, DWORD argb, GdiPaintHost* host,
                       int penStyle = PS_SOLID);
  static void DrawRect(HDC dc, const RECT& rc, int width, DWORD argb, GdiPaintHost* host);
  // The colour's alpha is not used.
  static void DrawRoundRect(HDC dc, const RECT& rc, int width, int cornerWidth, int cornerHeight,
                            DWORD argb);
  static DWORD AdjustColor(DWORD colour, short hue, short saturation, short lightness);

  // DrawTextW with DT_NOPREFIX added, in the font of `font`. On a layered window (unless
  // DT_CALCRECT) the text is coloured from its coverage and blended at the colour's alpha,
  // so a colour without alpha is invisible there. Nothing is drawn without a host. Drawing
  // leaves the font selected in `dc` (the painter restores the DC when the paint ends);
  // measuring puts the DC's font back.
  static void DrawText(HDC dc, GdiPaintHost* host, RECT& rc, const char16_t* text, DWORD argb,
                       const ThemeFontValue& font, UINT style);
  // 0, 0 without a text or a host. An italic font's negative C width of the last character
  // is added.
  static SIZE GetTextSize(HDC dc, GdiPaintHost* host, const char16_t* text,
                          const ThemeFontValue& font);
  // The marked-up text. linkCount is the capacity of linkRects and linkTargets on entry and
  // the number of links found on return; the rectangles passed in (those of the previous
  // call) decide which link the mouse hovers. Styles: DT_CENTER, DT_RIGHT, DT_VCENTER,
  // DT_BOTTOM, DT_WORDBREAK, DT_SINGLELINE, DT_END_ELLIPSIS, and DT_CALCRECT (measure only:
  // rc receives the size).
  static void DrawHtmlText(HDC dc, GdiPaintHost* host, RECT& rc, const char16_t* text, DWORD argb,
                           RECT* linkRects, CUiString* linkTargets, int& linkCount, UINT style);
  // After GDI output into 32-bit pixels: alpha 255 wherever red, green and blue are not all 0.
  static void RestoreAlphaColor(BYTE* pixels, int width, int height);

  // One line of text on a canvas through the paragraph engine, cut with "..." when it does
  // not fit. Flags: 1 centre, 2 right (wins over 1), 4 centre vertically, 8 bottom (wins
  // over 4); 0 top-left. A colour below 0x1000000 carries no alpha and is drawn opaque.
  // Nothing for a null canvas or an empty font.
  static void DrawCanvasText(qvr::Canvas* canvas, const RECT& rect, const char16_t* text,
                             DWORD argb, std::shared_ptr<qvr::Font> font, int flags);
  // Width and height of the text as one unbounded line, rounded up; 0, 0 for an empty font.
  static SIZE MeasureCanvasText(const char16_t* text, std::shared_ptr<qvr::Font> font);
};

}  // namespace UiLib
