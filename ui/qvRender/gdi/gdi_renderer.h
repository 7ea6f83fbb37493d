// The engine's GDI drawing functions: images loaded into premultiplied DIB sections and drawn
// as nine-grids with tiling, fading and holes, and ARGB colours filled and stroked so that
// translucent colours and layered windows work with GDI. Colours are 0xAARRGGBB.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/theme_value.h"
#include "ui/UiLib/Core/ui_string.h"
#include "ui/qvRender/gdi/gdi_image.h"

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
};

}  // namespace UiLib
