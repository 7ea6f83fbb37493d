// The label: one line of text in a colour and font, aligned by DrawText flags inside a padding,
// optionally as marked-up text, or drawn through GDI+ with a gradient, a shadow and an
// outline. It is the base of every text-bearing standard control. The label paints its text
// on the device-context path only.
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/qvRender/font.h"
#include "ui/qvRender/gdi/gdi_text_line.h"

namespace UiLib {

class GdiPaintHost;

class CLabelUI : public CControlUI {
 public:
  CLabelUI();
  ~CLabelUI() override;

  const char16_t* GetClass() const override { return u"LabelUI"; }
  void* GetInterface(const char16_t* name) override;
  // 1 (a tab stop) with "enableTabstop" and the keyboard enabled.
  uint32_t GetControlFlags() const override;
  // Static text, named by its text when it has one.
  void GetAxNodeData(AxNodeData* node) override;
  // This class itself without text or a look of its own.
  bool IsBlank() const override;

  // While the effects are on these work on the effect text and leave the control text.
  const CUiString& GetText() const override;
  void SetText(const char16_t* text) override;

  SIZE EstimateSize(SIZE available) override;
  // The estimate the box layouts ask of each child.
  virtual SIZE EstimateItemSize(SIZE available);
  // The control text measured in the label's font, padded, within `available`.
  SIZE EstimateTextSize(SIZE available);
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  void PaintTextGdi(HDC dc) override;

  virtual void SetFont(const ThemeFontValue& font);
  const ThemeFontValue& GetFont() const { return font_; }
  void SetTextColor(const ThemeColorValue& color);
  const ThemeColorValue& GetTextColor() const { return text_color_; }
  void SetDisabledTextColor(const ThemeColorValue& color);
  const ThemeColorValue& GetDisabledTextColor() const { return disabled_text_color_; }
  void SetTextPadding(const RECT& padding);
  const RECT& GetTextPadding() const { return text_padding_; }
  void SetShowHtml(bool show);
  bool IsShowHtml() const { return show_html_; }
  void SetTextStyle(uint32_t style);
  uint32_t GetTextStyle() const { return text_style_; }

  // The effect settings: plain stores without a repaint.
  void SetEnabledEffect(bool on) { effects_on_ = on; }
  bool GetEnabledEffect() const { return effects_on_; }
  void SetEnabledStroke(bool on) { stroke_on_ = on; }
  bool GetEnabledStroke() const { return stroke_on_; }
  void SetEnabledShadow(bool on) { shadow_on_ = on; }
  bool GetEnabledShadow() const { return shadow_on_; }
  void SetTransShadow(int alpha) { shadow_alpha_a_ = alpha; }
  int GetTransShadow() const { return shadow_alpha_a_; }
  void SetTransShadow1(int alpha) { shadow_alpha_b_ = alpha; }
  int GetTransShadow1() const { return shadow_alpha_b_; }
  void SetTransText(int alpha) { text_alpha_ = alpha; }
  int GetTransText() const { return text_alpha_; }
  void SetTransText1(int alpha) { text_alpha1_ = alpha; }
  int GetTransText1() const { return text_alpha1_; }
  void SetTransStroke(int alpha) { stroke_alpha_ = alpha; }
  int GetTransStroke() const { return stroke_alpha_; }
  void SetGradientAngle(int angle) { gradient_angle_ = angle; }
  int GetGradientAngle() const { return gradient_angle_; }
  void SetGradientLength(int length) { gradient_length_ = length; }
  int GetGradientLength() const { return gradient_length_; }
  void SetTextColor1(const ThemeColorValue& color) { text_color1_ = color; }
  const ThemeColorValue& GetTextColor1() const { return text_color1_; }
  void SetTextColor2(const ThemeColorValue& color) { text_color2_ = color; }
  void SetTextShadowColorA(const ThemeColorValue& color) { shadow_color_a_ = color; }
  const ThemeColorValue& GetTextShadowColorA() const { return shadow_color_a_; }
  void SetTextShadowColorB(const ThemeColorValue& color) { shadow_color_b_ = color; }
  const ThemeColorValue& GetTextShadowColorB() const { return shadow_color_b_; }
  void SetStrokeColor(const ThemeColorValue& color) { stroke_color_ = color; }
  const ThemeColorValue& GetStrokeColor() const { return stroke_color_; }
  // 0 to 5 are kept; anything else is 0.
  void SetTextRenderingHintAntiAlias(int hint);
  int GetTextRenderingHintAntiAlias() const { return rendering_hint_; }
  // An angle outside -180..180 changes nothing.
  void SetShadowOffset(int offset, int angle);
  float GetShadowOffsetX() const { return shadow_dx_; }
  float GetShadowOffsetY() const { return shadow_dy_; }

 protected:
  // A mouse event reaching a control that takes no mouse input goes to its parent (or the
  // label's own handling at the root); true when it was passed on.
  bool PassOnMouseWhileMouseDisabled(UiEvent& event);
  // Empty text colours take the window's defaults, once, and keep them.
  void FillDefaultTextColors();
  // The control rectangle less the text padding.
  RECT TextRect() const;
  GdiPaintHost* GetGdiHost() const;
  // A canvas font for the label's font record, kept while the record's face, size and style
  // stay (a new DPI or theme makes the record again); empty without a manager or a record.
  const qvr::Font::Ptr& CanvasFont();
  // The text-metric height of the label's font; the window's default font height without a
  // font record.
  int FontTextHeight() const;
  // The marked-up or the plain GDI text in the label's font (the plain one through the
  // control's kept line).
  void DrawTextGdi(HDC dc, RECT rect, const CUiString& text, uint32_t argb, uint32_t style);

  ThemeColorValue text_color_;
  ThemeColorValue disabled_text_color_;
  ThemeFontValue font_;
  uint32_t text_style_ = DT_VCENTER;
  RECT text_padding_{0, 0, 0, 0};
  bool show_html_ = false;

 private:
  void PaintEffectText(HDC dc, const RECT& rect);

  GdiTextLine text_line_;

  int effect_align_ = 0;       // StringAlignmentNear
  int effect_line_align_ = 1;  // StringAlignmentCenter
  int shadow_alpha_a_ = 60;
  int shadow_alpha_b_ = 60;
  int text_alpha_ = 168;
  int text_alpha1_ = 168;
  int stroke_alpha_ = 255;
  int gradient_length_ = 0;
  int gradient_angle_ = 0;
  bool effects_on_ = false;
  bool stroke_on_ = false;
  bool shadow_on_ = false;
  ThemeColorValue text_color1_{0xFFFFFFFFu};
  ThemeColorValue text_color2_;
  ThemeColorValue shadow_color_a_{0xFF000000u};
  ThemeColorValue shadow_color_b_{0xFFFFFFFFu};
  ThemeColorValue stroke_color_;
  float shadow_dx_ = 0.0f;
  float shadow_dy_ = 0.0f;
  CUiString effect_text_;
  int rendering_hint_ = 0;
  bool tab_stop_ = false;
  qvr::Font::Ptr canvas_font_;
  CUiString canvas_font_face_;
  int canvas_font_size_ = 0;
  bool canvas_font_bold_ = false;
  bool canvas_font_italic_ = false;
};

// The "align" words applied to a text style, in their fixed order.
uint32_t ApplyAlignWords(uint32_t style, const char16_t* value);

}  // namespace UiLib
