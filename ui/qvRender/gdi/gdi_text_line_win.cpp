#include "ui/qvRender/gdi/gdi_text_line.h"

#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

// The ellipses whose shortened text DrawTextW hands back.
constexpr UINT kEllipses = DT_END_ELLIPSIS | DT_PATH_ELLIPSIS;

}  // namespace

void GdiTextLine::Draw(HDC dc, GdiPaintHost* host, RECT& rc, const char16_t* text, DWORD argb,
                       const ThemeFontValue& font, UINT style) {
  if (text == nullptr || host == nullptr) return;
  if ((style & kEllipses) == 0 || (style & DT_WORD_ELLIPSIS) != 0 ||
      (style & (DT_SINGLELINE | DT_CALCRECT)) != DT_SINGLELINE) {
    CGdiRenderer::DrawText(dc, host, rc, text, argb, font, style);
    return;
  }
  const GdiFontInfo* info = host->GetFontInfoByRef(font);
  HFONT hfont = info != nullptr ? info->font : nullptr;
  const LONG width = rc.right - rc.left;
  if (hfont != font_ || width != width_ || style != style_ || text_ != text) {
    text_ = text;
    font_ = hfont;
    width_ = width;
    style_ = style;
    // The ellipsis writes the shortened text into the buffer, which needs four units more.
    shown_ = text_;
    shown_.append(4, u'\0');
    RECT measured = rc;
    const HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
    if (hfont != nullptr && current != hfont) SelectObject(dc, hfont);
    DrawTextW(dc, shown_.data(), static_cast<int>(text_.size()), &measured,
              style | DT_NOPREFIX | DT_CALCRECT | DT_MODIFYSTRING);
    if (hfont != nullptr && current != hfont) SelectObject(dc, current);
    shown_.resize(std::char_traits<char16_t>::length(shown_.c_str()));
    ++measures_;
  }
  CGdiRenderer::DrawText(dc, host, rc, shown_.c_str(), argb, font, style & ~kEllipses);
}

}  // namespace UiLib
