/*
 * Draws anti-aliased arcs on a device context through GDI+'s flat functions. The constructor
 * builds a graphics object and then one pen, Arc recolours that pen before it draws, and the
 * destructor frees both. If the set-up stops before the pen exists, Arc draws nothing.
 */
#include "ui/controls/gdiplus/detail/gdiplus_arcs.h"

#include "ui/controls/gdiplus/detail/gdiplus_start.h"
// After the Windows headers, which GDI+ builds on.
#include <gdiplus.h>

namespace lumo::detail {

namespace gp = Gdiplus::DllExports;

GdiplusArcs::GdiplusArcs(HDC dc, float pen_width, bool round_caps) {
  if (!UiLib::detail::StartGdiplusForProcess()) return;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (gp::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return;
  graphics_ = graphics;
  gp::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeHighQuality);
  Gdiplus::GpPen* pen = nullptr;
  // Colour 0 is only a start value, since Arc sets the colour each time.
  if (gp::GdipCreatePen1(0, pen_width, Gdiplus::UnitPixel, &pen) != Gdiplus::Ok) return;
  pen_ = pen;
  if (round_caps) {
    gp::GdipSetPenStartCap(pen, Gdiplus::LineCapRound);
    gp::GdipSetPenEndCap(pen, Gdiplus::LineCapRound);
    gp::GdipSetPenDashCap197819(pen, Gdiplus::DashCapRound);
  }
}

GdiplusArcs::~GdiplusArcs() {
  if (pen_ != nullptr) gp::GdipDeletePen(static_cast<Gdiplus::GpPen*>(pen_));
  if (graphics_ != nullptr) gp::GdipDeleteGraphics(static_cast<Gdiplus::GpGraphics*>(graphics_));
}

void GdiplusArcs::Arc(uint32_t argb, float x, float y, float width, float height, float start,
                      float sweep) {
  // pen_ is set only after graphics_, so this one test covers both.
  if (pen_ == nullptr) return;
  auto* pen = static_cast<Gdiplus::GpPen*>(pen_);
  gp::GdipSetPenColor(pen, argb);
  gp::GdipDrawArc(static_cast<Gdiplus::GpGraphics*>(graphics_), pen, x, y, width, height, start,
                  sweep);
}

}  // namespace lumo::detail
