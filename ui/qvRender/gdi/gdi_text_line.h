// One line of GDI text kept between paints: the text its ellipsis leaves is measured again
// only when the text, the font, the rectangle's width or the style changes. Each paint then
// draws that text: left-aligned where DrawText would place it, otherwise (or on a layered
// target, or with tabs or line breaks) through DrawText without the ellipsis. Under Wine this
// skips measuring the line again and again while it is shortened.
#pragma once

#include <string>

#include "platform/win32.h"
#include "ui/qvRender/gdi/gdi_host.h"

namespace UiLib {

class GdiTextLine {
 public:
  // As CGdiRenderer::DrawText with DT_SINGLELINE in style.
  void Draw(HDC dc, GdiPaintHost* host, RECT& rc, const char16_t* text, DWORD argb,
            const ThemeFontValue& font, UINT style);
  // How many times the shortened text was measured.
  int measures() const { return measures_; }

 private:
  std::u16string text_;
  std::u16string shown_;
  struct FontKey {
    CUiString face;  // compared apart
    int size = 0;
    bool bold = false, underline = false, italic = false;
    bool operator==(const FontKey& o) const {
      return size == o.size && bold == o.bold && underline == o.underline && italic == o.italic;
    }
  };
  HFONT font_ = nullptr;
  FontKey font_key_;
  LONG width_ = -1;
  UINT style_ = 0;
  LONG height_ = 0;     // of DrawText's line
  bool plain_ = false;  // no tab or line break: ExtTextOutW draws it as DrawText would
  int measures_ = 0;
};

}  // namespace UiLib
