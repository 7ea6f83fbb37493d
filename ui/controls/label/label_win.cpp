/*
 * Keeps the label's text settings, turns attribute strings into them, estimates the size of the
 * text and paints it with GDI or, while the effects are on, through PaintEffectText. Two texts
 * live side by side: effects_on_ decides which one GetText and SetText reach, while the estimate
 * measures the control text in both cases. The font is kept as a reference and looked up in the
 * window's GDI host at each use. Without a manager there is no host, so the text measures as zero
 * and the canvas font is empty.
 */
#include "ui/controls/label/label.h"

#include <cstdlib>
#include <string_view>
#include <typeinfo>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

using attribute_text::Contains;
using attribute_text::Is;
using attribute_text::IsTrue;
using attribute_text::ParseColor;

// A signed decimal number at the start; 0 for anything else.
int ParseDecimal(const char16_t* text, const char16_t** end = nullptr) {
  const char16_t* p = text;
  while (*p == u' ') ++p;
  // A sign may follow leading spaces, and whatever comes after the digits is ignored: "  -12px"
  // gives -12.
  bool negative = false;
  if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
  long long value = 0;
  while (*p >= u'0' && *p <= u'9' && value < 0x7FFFFFFF) value = value * 10 + (*p++ - u'0');
  // Points at the first character not used, which lets "shadowoffset" read its second number from
  // there.
  if (end != nullptr) *end = p;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

uint32_t ApplyAlignWords(uint32_t style, const char16_t* value) {
  // Each word is looked for on its own, so "vcenter" also matches "center" and then clears
  // the horizontal centring that "center" set.
  struct Word {
    const char16_t* text;
    uint32_t clear;
    uint32_t set;
  } const words[] = {
      {u"left", DT_CENTER | DT_RIGHT | DT_VCENTER | DT_SINGLELINE, 0},
      {u"center", DT_RIGHT, DT_CENTER},
      {u"right", DT_CENTER | DT_VCENTER | DT_SINGLELINE, DT_RIGHT},
      {u"top", DT_VCENTER | DT_BOTTOM, DT_SINGLELINE},
      {u"vcenter", DT_CENTER | DT_BOTTOM, DT_VCENTER | DT_SINGLELINE},
      {u"bottom", DT_VCENTER, DT_BOTTOM | DT_SINGLELINE},
  };
  // The words apply in table order, whatever their order in the value, so "right left" and "left
  // right" both end up right-aligned.
  for (const Word& w : words) {
    // Clearing comes before setting. From DT_VCENTER, "center bottom" first adds DT_CENTER, then
    // drops DT_VCENTER and leaves DT_CENTER, DT_BOTTOM and DT_SINGLELINE.
    if (Contains(value, w.text)) style = (style & ~w.clear) | w.set;
  }
  return style;
}

CLabelUI::CLabelUI() = default;
CLabelUI::~CLabelUI() = default;

void* CLabelUI::GetInterface(const char16_t* name) {
  return Is(name, u"Label") ? this : CControlUI::GetInterface(name);
}

bool CLabelUI::IsBlank() const {
  // The exact type is compared, so a derived control does not count as blank even with no text, as
  // it may show something else.
  return typeid(*this) == typeid(CLabelUI) && GetText().IsEmpty() && HasNoOwnLook();
}

uint32_t CLabelUI::GetControlFlags() const { return tab_stop_ && IsKeyboardEnabled() ? 1 : 0; }

void CLabelUI::GetAxNodeData(AxNodeData* node) {
  CControlUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRoleStaticText;
  // What is shown is what is read: the text wins over an accessibility name.
  if (!GetText().IsEmpty()) node->SetName(GetText());
}

const CUiString& CLabelUI::GetText() const {
  return effects_on_ ? effect_text_ : CControlUI::GetText();
}

void CLabelUI::SetText(const char16_t* text) {
  if (effects_on_) {
    // Stored without a repaint. A text set before the effects go on stays in the control text and
    // is not drawn while they are on.
    effect_text_ = text;
  } else {
    CControlUI::SetText(text);
  }
}

void CLabelUI::SetFont(const ThemeFontValue& font) {
  // The kept canvas font needs no reset here: CanvasFont compares it with the font record at its
  // next call.
  font_ = font;
  Invalidate();
}

void CLabelUI::SetTextColor(const ThemeColorValue& color) {
  text_color_ = color;
  Invalidate();
}

void CLabelUI::SetDisabledTextColor(const ThemeColorValue& color) {
  disabled_text_color_ = color;
  Invalidate();
}

void CLabelUI::SetTextPadding(const RECT& padding) {
  text_padding_ = padding;
  Invalidate();
}

void CLabelUI::SetShowHtml(bool show) {
  if (show_html_ == show) return;
  show_html_ = show;
  Invalidate();
}

void CLabelUI::SetTextStyle(uint32_t style) {
  text_style_ = style;
  Invalidate();
}

void CLabelUI::SetTextRenderingHintAntiAlias(int hint) {
  // PaintEffectText casts this value to a GDI+ enumeration, so the range has to hold here.
  rendering_hint_ = hint >= 0 && hint <= 5 ? hint : 0;
}

void CLabelUI::SetShadowOffset(int offset, int angle) {
  if (angle < -180 || angle > 180) return;
  const float d = static_cast<float>(offset);
  // The angle only chooses a direction on each axis; the distance is not scaled by sine or cosine.
  // An offset of 3 gives (-3, -3) at 45, (3, -3) at -45, (-3, 3) at 135 and (3, 3) at -135.
  if (angle >= 0) {
    shadow_dx_ = -d;
  } else if (angle > -180) {
    shadow_dx_ = d;
  } else {
    shadow_dx_ = 0;
  }
  if (angle > -90 && angle <= 90) {
    shadow_dy_ = -d;
  } else if (angle == -90) {
    // At exactly -90 the shadow moves sideways only, as at -180 it moves down only.
    shadow_dy_ = 0;
  } else {
    shadow_dy_ = d;
  }
}

void CLabelUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"align")) {
    // Builds on the present style, so flags that the words do not touch, such as DT_END_ELLIPSIS,
    // survive.
    text_style_ = ApplyAlignWords(text_style_, value);
  } else if (Is(name, u"endellipsis")) {
    if (IsTrue(value)) {
      text_style_ |= DT_END_ELLIPSIS;
    } else {
      text_style_ &= ~static_cast<uint32_t>(DT_END_ELLIPSIS);
    }
  } else if (Is(name, u"font")) {
    ThemeFontValue font;
    font.Parse(value);
    SetFont(font);
  } else if (Is(name, u"textcolor")) {
    SetTextColor(ParseColor(value));
  } else if (Is(name, u"disabledtextcolor")) {
    SetDisabledTextColor(ParseColor(value));
  } else if (Is(name, u"textpadding")) {
    SetTextPadding(ParseRectAttribute(value));
  } else if (Is(name, u"showhtml")) {
    SetShowHtml(IsTrue(value));
  } else if (Is(name, u"enabledeffect")) {
    SetEnabledEffect(IsTrue(value));
  } else if (Is(name, u"rhaa")) {
    SetTextRenderingHintAntiAlias(ParseDecimal(value));
  } else if (Is(name, u"transshadow")) {
    SetTransShadow(ParseDecimal(value));
  } else if (Is(name, u"transtext")) {
    SetTransText(ParseDecimal(value));
  } else if (Is(name, u"transshadow1")) {
    SetTransShadow1(ParseDecimal(value));
  } else if (Is(name, u"transtext1")) {
    SetTransText1(ParseDecimal(value));
  } else if (Is(name, u"gradientangle")) {
    SetGradientAngle(ParseDecimal(value));
  } else if (Is(name, u"enabledstroke")) {
    SetEnabledStroke(IsTrue(value));
  } else if (Is(name, u"enabledshadow")) {
    SetEnabledShadow(IsTrue(value));
  } else if (Is(name, u"transstroke")) {
    SetTransStroke(ParseDecimal(value));
  } else if (Is(name, u"gradientlength")) {
    SetGradientLength(ParseDecimal(value));
  } else if (Is(name, u"shadowoffset")) {
    const char16_t* p = value;
    // Moves p past the first number: "3,45" gives offset 3, then the comma is skipped and 45 is
    // read as the angle. A missing second number reads as angle 0.
    const int offset = ParseDecimal(p, &p);
    if (*p == u',') ++p;
    SetShadowOffset(offset, ParseDecimal(p));
  } else if (Is(name, u"textcolor1")) {
    SetTextColor1(ParseColor(value));
  } else if (Is(name, u"textcolor2")) {
    SetTextColor2(ParseColor(value));
  } else if (Is(name, u"textshadowcolora")) {
    SetTextShadowColorA(ParseColor(value));
  } else if (Is(name, u"textshadowcolorb")) {
    SetTextShadowColorB(ParseColor(value));
  } else if (Is(name, u"strokecolor")) {
    SetStrokeColor(ParseColor(value));
  } else if (Is(name, u"enableTabstop")) {
    tab_stop_ = IsTrue(value);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CLabelUI::DoEvent(UiEvent& event) {
  if (event.Type == kEventSetFocus || event.Type == kEventKillFocus) {
    // Focus shows on a label only while the window is in keyboard-focus mode.
    if (IsKeyboardFocusMode()) {
      focused_ = event.Type == kEventSetFocus;
      Invalidate();
    }
    // Focus events end here in either mode and do not reach the base handling.
    return;
  }
  CControlUI::DoEvent(event);
}

bool CLabelUI::PassOnMouseWhileMouseDisabled(UiEvent& event) {
  // A range test: it relies on the mouse and touch events lying next to each other in the event
  // enumeration, between these two values.
  const bool mouse_event = event.Type >= kEventMouseMove && event.Type <= kEventTouchUpMore;
  if (IsMouseEnabled() || !mouse_event) return false;
  if (parent_ != nullptr) {
    parent_->DoEvent(event);
  } else {
    // Named with its class on purpose: a virtual call would start the derived control's DoEvent
    // over again with the same event.
    CLabelUI::DoEvent(event);
  }
  return true;
}

GdiPaintHost* CLabelUI::GetGdiHost() const {
  return manager_ != nullptr ? manager_->GetGdiHost() : nullptr;
}

const qvr::Font::Ptr& CLabelUI::CanvasFont() {
  const GdiFontInfo* info = nullptr;
  if (GdiPaintHost* host = GetGdiHost()) {
    ThemeFontValue ref = font_;
    // A reference with neither a key nor a valid index uses the font at index 0.
    if (ref.HasNoKey() && ref.GetIndex() < 0) ref = ThemeFontValue(0);
    info = host->GetFontInfoByRef(ref);
  }
  if (info == nullptr) {
    // Dropping the font makes the next call with a record build it again. Callers get a reference
    // to the member, so what they see changes with later calls.
    canvas_font_.reset();
    return canvas_font_;
  }
  // Making a canvas font matches the face through fontconfig: far more than a paint's worth.
  if (!canvas_font_ || canvas_font_face_ != info->face || canvas_font_size_ != info->size ||
      canvas_font_bold_ != info->bold || canvas_font_italic_ != info->italic) {
    const qvr::FontStyle style(info->bold ? 700 : 400, 5, info->italic ? 1 : 0);
    canvas_font_ =
        qvr::Font::Make(info->face.ToUtf8().c_str(), &style, static_cast<float>(info->size));
    // These four values are what the test above compares. They have to change together with the
    // font, or a later call would keep a font that no longer fits or build one needlessly.
    canvas_font_face_ = info->face;
    canvas_font_size_ = info->size;
    canvas_font_bold_ = info->bold;
    canvas_font_italic_ = info->italic;
  }
  return canvas_font_;
}

int CLabelUI::FontTextHeight() const {
  if (GdiPaintHost* host = GetGdiHost()) {
    if (const GdiFontInfo* info = host->GetFontInfoByRef(font_)) return info->tm.tmHeight;
  }
  return manager_ != nullptr ? manager_->GetDefaultFontHeight() : 0;
}

SIZE CLabelUI::EstimateSize(SIZE available) {
  if (width_mode_ != kSizeWrapContent && height_mode_ != kSizeWrapContent) {
    return {fixed_width_, fixed_height_};
  }
  return EstimateTextSize(available);
}

SIZE CLabelUI::EstimateTextSize(SIZE available) {
  SIZE size{fixed_width_, fixed_height_};
  const CUiString& text = CControlUI::GetText();
  SIZE measured{0, 0};
  if (manager_ != nullptr) {
    measured =
        CGdiRenderer::GetTextSize(manager_->GetPaintDC(), GetGdiHost(), text.GetData(), font_);
  }
  // Only a wrapped side takes the measured text plus its padding; a fixed side keeps its set size.
  if (width_mode_ == kSizeWrapContent) {
    size.cx = measured.cx + text_padding_.left + text_padding_.right;
  }
  if (height_mode_ == kSizeWrapContent) {
    size.cy = measured.cy + text_padding_.top + text_padding_.bottom;
  }
  if (size.cx > available.cx) size.cx = available.cx;
  if (size.cy > available.cy) size.cy = available.cy;
  // Comes after the limits, so a height of 0 from any cause turns into one line of text plus four
  // scaled units, even where that is more than the available height. A 16 high font at scale 1
  // gives 20.
  if (size.cy == 0) size.cy = FontTextHeight() + CDPI::GetInstance()->ScaleY(4);
  return size;
}

SIZE CLabelUI::EstimateItemSize(SIZE available) {
  // A fixed height wins over the font; the available size plays no part.
  if (fixed_height_ != 0) return {fixed_width_, fixed_height_};
  return {fixed_width_, FontTextHeight() + CDPI::GetInstance()->ScaleY(4)};
}

void CLabelUI::FillDefaultTextColors() {
  if (manager_ == nullptr) return;
  if (text_color_.IsEmpty()) text_color_ = manager_->GetDefaultFontColor();
  if (disabled_text_color_.IsEmpty()) disabled_text_color_ = manager_->GetDefaultDisabledColor();
}

RECT CLabelUI::TextRect() const {
  // Works on a copy, so the control's own rectangle stays as it is.
  RECT r = item_;
  r.left += text_padding_.left;
  r.right -= text_padding_.right;
  r.top += text_padding_.top;
  r.bottom -= text_padding_.bottom;
  return r;
}

// The rectangle is taken by value, so the drawing calls may change it without the caller noticing.
void CLabelUI::DrawTextGdi(HDC dc, RECT rect, const CUiString& text, uint32_t argb,
                           uint32_t style) {
  GdiPaintHost* host = GetGdiHost();
  if (show_html_) {
    int links = 0;
    CGdiRenderer::DrawHtmlText(dc, host, rect, text.GetData(), argb, nullptr, nullptr, links,
                               style);
  } else {
    text_line_.Draw(dc, host, rect, text.GetData(), argb, font_, style);
  }
}

void CLabelUI::PaintTextGdi(HDC dc) {
  // Has to come before the effect branch, because PaintEffectText reads text_color_ too.
  FillDefaultTextColors();
  const RECT rect = TextRect();
  // Comes before the empty-text test, as the control text may be empty while the effect text is
  // not.
  if (effects_on_) {
    PaintEffectText(dc, rect);
    return;
  }
  const CUiString& text = CControlUI::GetText();
  if (text.IsEmpty()) return;
  const uint32_t argb = IsEnabled() ? text_color_.GetColor() : disabled_text_color_.GetColor();
  // DrawText honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE. The default style
  // has DT_VCENTER alone, so without the added flag the text would sit at the top.
  DrawTextGdi(dc, rect, text, argb, text_style_ | DT_SINGLELINE);
}

}  // namespace UiLib
