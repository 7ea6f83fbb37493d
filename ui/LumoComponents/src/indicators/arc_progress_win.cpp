/*
 * Draws a percentage as an arc over a full circular track, through either the canvas or GDI+.
 * SetAttribute stores colours, angle and percentage, and both paint paths read them and derive the
 * pen width anew from the item's current width. The track goes down first so that the value arc
 * covers it.
 */
#include <string_view>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/controls/gdiplus/detail/arc_paint.h"
#include "ui/controls/gdiplus/detail/gdiplus_arcs.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"

namespace lumo {

PictureArcProgressUI::~PictureArcProgressUI() = default;

void PictureArcProgressUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  // Sets both the arc and the track colour, whereas "pieColor" replaces the arc colour alone. To
  // combine them, "pieColor" has to come after "arccolor".
  if (key == u"arccolor") {
    const std::u16string_view word(value);
    if (word == u"white") {
      arc_color_ = 0xCCFFFFFF;
      track_color_ = 0x26FFFFFF;
    } else if (word == u"brand") {
      arc_color_ = 0xFF07C160;
      track_color_ = 0x2607C160;
    } else {
      arc_color_ = 0xE6000000;
      track_color_ = 0x26000000;
    }
    CControlUI::SetAttribute(name, value);
  } else if (key == u"pieColor") {
    // Skips an optional leading '#', so "#FF112233" and "FF112233" both give 0xFF112233, alpha
    // first.
    arc_color_ = UiLib::detail::ParseHex(value[0] == u'#' ? value + 1 : value);
    CControlUI::SetAttribute(name, value);
  } else if (key == u"startAngle") {
    start_angle_ = float(UiLib::detail::ParseDecimal(value));
  } else if (key == u"percent") {
    percent_ = UiLib::detail::ParseDecimal(value);
    Invalidate();
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void PictureArcProgressUI::Draw(const UiLib::ComptibleRenderContext& context) {
  if (!detail::Overlaps(context.GetPaintRect(), item_)) return;
  pen_width_ = float(item_.right - item_.left) * 1.75f / 20;
  const qvr::Rect oval = detail::Inset(detail::ToRect(item_), pen_width_ / 2);
  qvr::Canvas* canvas = context.GetCanvas();
  canvas->drawArc(oval, start_angle_, 360, false,
                  detail::ArcPaint(track_color_, pen_width_, false));
  // One percent is 3.6 degrees: 50 sweeps 180 degrees, from the top at 270 down the right side to
  // the bottom.
  canvas->drawArc(oval, start_angle_, float(percent_) * 3.6f, false,
                  detail::ArcPaint(arc_color_, pen_width_, true));
}

void PictureArcProgressUI::DoPaint(HDC dc, const RECT& paint) {
  if (!detail::Overlaps(paint, item_)) return;
  const float w = pen_width_ = float(item_.right - item_.left) * 1.75f / 20;
  // The arc's box is measured along the middle of the stroke, hence the offset of half a pen. An
  // item 100 wide has a pen of 8.75, a box starting 4.375 in and a box width of 90.25.
  const float x = float(item_.left) + w / 2;
  const float y = float(item_.top) + w / 2;
  const float width = float(item_.right - item_.left) - w - 1;
  const float height = float(item_.bottom - item_.top) - w - 1;
  // The track is a closed circle, so its start angle does not matter and 0 serves.
  detail::GdiplusArcs(dc, w, false).Arc(track_color_, x, y, width, height, 0, 360);
  detail::GdiplusArcs(dc, w, true)
      .Arc(arc_color_, x, y, width, height, start_angle_, float(percent_) * 3.6f);
}

}  // namespace lumo
