/*
 * Draws a percentage as a filled pie inside a circle outline, on the canvas. SetAttribute converts
 * colours and lengths to final values as they arrive, so Draw only does geometry around the item's
 * centre. The pie is painted before the outline, which therefore lies on top where the two meet.
 */
#include <string_view>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/gdiplus/detail/arc_paint.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"

namespace lumo {

CircleProgressUI::~CircleProgressUI() = default;

void CircleProgressUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  // Resolves the colour at once and keeps only the number, so a later theme change shows only
  // after the attribute is set again.
  auto resolve = [&] {
    UiLib::ThemeColorValue color;
    color.Parse(value);
    return color.Resolve();
  };
  if (key == u"circleColor") {
    circle_color_ = resolve();
    CControlUI::SetAttribute(name, value);
  } else if (key == u"pieColor") {
    pie_color_ = resolve();
    CControlUI::SetAttribute(name, value);
  } else if (key == u"startAngle") {
    start_angle_ = float(UiLib::detail::ParseDecimal(value));
  } else if (key == u"percent") {
    percent_ = UiLib::detail::ParseDecimal(value);
    Invalidate();
  } else if (key == u"circleWidth") {
    // Scaled when set, so the stored width is in device pixels and Draw must not scale it again.
    circle_width_ = UiLib::CDPI::GetInstance()->ScaleX(UiLib::detail::ParseDecimal(value));
  } else if (key == u"distance") {
    distance_ = UiLib::CDPI::GetInstance()->ScaleX(UiLib::detail::ParseDecimal(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CircleProgressUI::Draw(const UiLib::ComptibleRenderContext& context) {
  if (!detail::Overlaps(context.GetPaintRect(), item_)) return;
  qvr::Canvas* canvas = context.GetCanvas();
  const qvr::Rect r = detail::ToRect(item_);
  const float cx = (r.left + r.right) / 2;
  const float cy = (r.top + r.bottom) / 2;
  // The width alone decides the size.
  const float radius = r.width() / 2 - float(distance_);
  // The pie is a wedge closed through the centre. With a width of 100 and a distance of 4 the
  // radius is 46, and 25 percent sweeps 90 degrees from the start angle.
  canvas->drawArc(qvr::Rect{cx - radius, cy - radius, cx + radius, cy + radius}, start_angle_,
                  float(percent_) * 3.6f, true, detail::ArcPaint(pie_color_, 0, false));
  qvr::Paint outline = detail::ArcPaint(circle_color_, 0, false);
  outline.setStyle(1);
  if (circle_width_ >= 0) outline.strokeWidth = float(circle_width_);
  // Half the stroke lies outside the circle's radius, so the stroke width is taken off first. A
  // width of 100 with a stroke of 1 gives radius 49.5 and an outer edge at 50.
  canvas->drawCircle(cx, cy, (r.width() - float(circle_width_)) / 2, outline);
}

}  // namespace lumo
