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
  // A font made again may come back with the handle of the one it replaced.
  const FontKey key = info != nullptr
                          ? FontKey{{}, info->size, info->bold, info->underline, info->italic}
                          : FontKey{};
  const bool same_face = info != nullptr ? font_key_.face == info->face : font_key_.face.IsEmpty();
  if (hfont != font_ || !same_face || !(key == font_key_) || width != width_ || style != style_ ||
      text_ != text) {
    text_ = text;
    font_ = hfont;
    font_key_ = key;
    font_key_.face = info != nullptr ? info->face : CUiString();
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
    shown_.resize(std::char_traits<char16_t>::length(shown_.c_str()));
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    height_ = tm.tmHeight + ((style & DT_EXTERNALLEADING) != 0 ? tm.tmExternalLeading : 0);
    plain_ = shown_.find_first_of(u"\t\r\n") == std::u16string::npos;
    if (hfont != nullptr && current != hfont) SelectObject(dc, current);
    ++measures_;
  }
  if (!plain_ || host->IsLayered() ||
      (style & (DT_CENTER | DT_RIGHT | DT_EXPANDTABS | DT_RTLREADING)) != 0) {
    CGdiRenderer::DrawText(dc, host, rc, shown_.c_str(), argb, font, style & ~kEllipses);
    return;
  }
  // A left-aligned line placed as DrawText places it, drawn without measuring it again.
  const LONG x = rc.left;
  LONG y = rc.top;
  if ((style & DT_VCENTER) != 0) {
    y = rc.top + (rc.bottom - rc.top - height_) / 2;
  } else if ((style & DT_BOTTOM) != 0) {
    y = rc.bottom - height_;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  // The font stays selected for the next text in it, as CGdiRenderer::DrawText leaves it.
  if (hfont != nullptr && GetCurrentObject(dc, OBJ_FONT) != hfont) SelectObject(dc, hfont);
  ExtTextOutW(dc, x, y, (style & DT_NOCLIP) != 0 ? 0 : ETO_CLIPPED, &rc, shown_.c_str(),
              static_cast<UINT>(shown_.size()), nullptr);
}

}  // namespace UiLib
