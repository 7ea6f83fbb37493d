// The label's GDI+ text: gradient fill, drop shadow and a one-pixel outline; GDI+ starts at
// the first such text. Where it cannot start, nothing is drawn.
#include "ui/controls/label/label.h"
#include "ui/controls/gdiplus/detail/gdiplus_start.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/qvRender/gdi/gdi_host.h"
// After the Windows headers, which GDI+ builds on.
#include <gdiplus.h>

namespace UiLib {

namespace {

namespace gp = Gdiplus::DllExports;

// Replaces the colour's own alpha: 168 with 0xFF102030 gives 0xA8102030. Only the low eight bits
// of alpha count, so 256 acts as 0 and -1 as 255.
Gdiplus::ARGB WithAlpha(int alpha, uint32_t argb) {
  return (static_cast<uint32_t>(alpha & 0xFF) << 24) | (argb & 0xFFFFFF);
}

// Owners of the GDI+ objects. The flat functions are ms_abi, which a template argument would
// drop, so each owner calls its function by name.
#define PAVOKE_GP_OWNER(Name, Type, Dispose) \
  class Name {                               \
   public:                                   \
    Name() = default;                        \
    ~Name() {                                \
      if (p_ != nullptr) gp::Dispose(p_);    \
    }                                        \
    Name(const Name&) = delete;              \
    Name& operator=(const Name&) = delete;   \
    Type** out() { return &p_; }             \
    Type* get() const { return p_; }         \
                                             \
   private:                                  \
    Type* p_ = nullptr;                      \
  };
// An owner holds one object at a time: handing out() to a second creating call would overwrite the
// pointer and lose the first object. An owner still holding null disposes of nothing.
PAVOKE_GP_OWNER(GpGraphicsOwner, Gdiplus::GpGraphics, GdipDeleteGraphics)
PAVOKE_GP_OWNER(GpFontOwner, Gdiplus::GpFont, GdipDeleteFont)
PAVOKE_GP_OWNER(GpFormatOwner, Gdiplus::GpStringFormat, GdipDeleteStringFormat)
PAVOKE_GP_OWNER(GpBrushOwner, Gdiplus::GpBrush, GdipDeleteBrush)
#undef PAVOKE_GP_OWNER

// A brush from (angle, 0) to (0, length); the gradient angle is used as a coordinate.
void MakeBrush(GpBrushOwner* brush, int angle, float length, Gdiplus::ARGB from, Gdiplus::ARGB to) {
  // With angle 0 and length 20 the line runs straight down from (0, 0) to (0, 20); with angle 40
  // it slants from (40, 0) to (0, 20).
  const Gdiplus::PointF start(static_cast<float>(angle), 0.0f);
  const Gdiplus::PointF end(0.0f, length);
  // Tile mode repeats the gradient beyond the line, so text outside that stretch is painted too. A
  // line gradient is a kind of brush, which is why the brush owner can hold it and delete it.
  gp::GdipCreateLineBrush(&start, &end, from, to, Gdiplus::WrapModeTile,
                          reinterpret_cast<Gdiplus::GpLineGradient**>(brush->out()));
}

}  // namespace

// Paints from back to front: the outline, then the shadow, then the text over both. Each layer is
// the same string drawn with its own brush and shift.
void CLabelUI::PaintEffectText(HDC dc, const RECT& rect) {
  if (!detail::StartGdiplusForProcess()) return;
  GpGraphicsOwner graphics;
  if (gp::GdipCreateFromHDC(dc, graphics.out()) != Gdiplus::Ok) return;
  GpFontOwner font;
  HFONT handle = nullptr;
  if (GdiPaintHost* host = GetGdiHost()) {
    if (const GdiFontInfo* info = host->GetFontInfoByRef(font_)) handle = info->font;
  }
  LOGFONTA logfont{};
  if (handle == nullptr || GetObjectA(handle, sizeof(logfont), &logfont) == 0 ||
      gp::GdipCreateFontFromLogfontA(dc, &logfont, font.out()) != Gdiplus::Ok) {
    // The font already selected in the context stands in when there is no font record, when its
    // LOGFONT cannot be read or when GDI+ refuses it, as it does with fonts that are not TrueType.
    gp::GdipCreateFontFromDC(dc, font.out());
  }
  if (font.get() == nullptr) return;
  // The cast relies on SetTextRenderingHintAntiAlias keeping the value within 0 to 5, the range of
  // the enumeration.
  gp::GdipSetTextRenderingHint(graphics.get(),
                               static_cast<Gdiplus::TextRenderingHint>(rendering_hint_));
  GpFormatOwner format;
  gp::GdipCreateStringFormat(0, LANG_NEUTRAL, format.out());
  gp::GdipSetStringFormatAlign(format.get(), static_cast<Gdiplus::StringAlignment>(effect_align_));
  gp::GdipSetStringFormatLineAlign(format.get(),
                                   static_cast<Gdiplus::StringAlignment>(effect_line_align_));

  const float left = static_cast<float>(rect.left);
  const float top = static_cast<float>(rect.top);
  const float width = static_cast<float>(rect.right - rect.left);
  const float height = static_cast<float>(rect.bottom - rect.top);
  // A gradient length of 0 means the full height of the text rectangle.
  const float length = gradient_length_ != 0 ? static_cast<float>(gradient_length_) : height;
  const WCHAR* text = reinterpret_cast<const WCHAR*>(effect_text_.GetData());
  auto draw = [&](float x, float y, Gdiplus::GpBrush* brush) {
    const Gdiplus::RectF layout(x, y, width, height);
    gp::GdipDrawString(graphics.get(), text, -1, font.get(), &layout, format.get(), brush);
  };

  const uint32_t shadow_a = shadow_color_a_.GetColor();
  const uint32_t shadow_b_raw = shadow_color_b_.GetColor();
  // Opaque white as the second colour stands for "the same as the first". With the default second
  // colour the shadow therefore changes only in alpha, and the text below follows the same rule.
  const uint32_t shadow_b = shadow_b_raw == 0xFFFFFFFF ? shadow_a : shadow_b_raw;
  const uint32_t text_color = text_color_.GetColor();
  const uint32_t text1_raw = text_color1_.GetColor();
  const uint32_t text1 = text1_raw == 0xFFFFFFFF ? text_color : text1_raw;

  const uint32_t stroke = stroke_color_.GetColor();
  if (stroke_on_ && stroke != 0) {
    GpBrushOwner brush;
    // Both ends get the same colour, so the brush is flat and the gradient settings do not show in
    // the outline.
    const Gdiplus::ARGB c = WithAlpha(stroke_alpha_, stroke);
    MakeBrush(&brush, gradient_angle_, height + 2, c, c);
    // Four copies, each one pixel off to a side, form the outline; the text drawn last covers
    // their middle.
    draw(left - 1, top, brush.get());
    draw(left + 1, top, brush.get());
    draw(left, top - 1, brush.get());
    draw(left, top + 1, brush.get());
  }
  if (shadow_on_ && (shadow_a != 0 || shadow_b_raw != 0)) {
    GpBrushOwner brush;
    MakeBrush(&brush, gradient_angle_, length, WithAlpha(shadow_alpha_a_, shadow_a),
              WithAlpha(shadow_alpha_b_, shadow_b));
    draw(left + shadow_dx_, top + shadow_dy_, brush.get());
  }
  GpBrushOwner brush;
  MakeBrush(&brush, gradient_angle_, length, WithAlpha(text_alpha_, text_color),
            WithAlpha(text_alpha1_, text1));
  draw(left, top, brush.get());
}

}  // namespace UiLib
