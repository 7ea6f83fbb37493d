/*
 * Computes the top-left pixel of the configuration menu from plain values, without calling the
 * system. Offsets in 96-DPI units are scaled first, then subtracted with saturation. A request
 * from the status bar that has a rectangle is placed against that bar; any other goes by the
 * taskbar edge and the requested point.
 */
#include "app/hub/menu_placement.h"

#include <algorithm>
#include <climits>

namespace pavoke::app {

namespace {

int32_t MulDivRounded(int32_t value, int32_t numerator, int32_t denominator) {
  const int64_t product = static_cast<int64_t>(value) * numerator;
  // Half the divisor, added away from zero, rounds ties outward: 247 at 144 DPI is 370.5 and
  // becomes 371.
  const int64_t half = denominator / 2;
  return static_cast<int32_t>(product >= 0 ? (product + half) / denominator
                                           : (product - half) / denominator);
}

// The request's coordinates come from the input method's message: sums and differences
// saturate at the int32 range instead of overflowing.
int32_t Saturated(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
int32_t Minus(int32_t a, int32_t b) { return Saturated(int64_t{a} - b); }

// Menu extents in 96-DPI units.
constexpr int32_t kStatusBarOffsetX = 247;
constexpr int32_t kStatusBarBelowY = 185;
constexpr int32_t kStatusBarAboveY = 184;
constexpr int32_t kMenuWidth = 242;
constexpr int32_t kMenuHeight = 162;

}  // namespace

int32_t DpiScale::X(int32_t value) const { return MulDivRounded(value, dpi_x, 96); }
int32_t DpiScale::Y(int32_t value) const { return MulDivRounded(value, dpi_y, 96); }

MenuPoint PlaceConfigMenu(const MenuPlacement& in, const DpiScale& scale) {
  MenuPoint p;
  if (in.from_status && in.status_bar) {
    const MenuRect& bar = *in.status_bar;
    p.x = Minus(bar.left, scale.X(kStatusBarOffsetX));
    // At 96 DPI a bar at left 300 gives x 53; at left 200 it gives -47, so the menu aligns with
    // the bar's left edge instead.
    if (p.x >= 0) {
      p.y = Minus(bar.bottom, scale.Y(kStatusBarBelowY));
      if (p.y < 0) p.y = bar.top;
    } else {
      p.x = bar.left;
      p.y = Minus(bar.top, scale.Y(kStatusBarAboveY));
      if (p.y < 0) p.y = bar.bottom;
    }
    return p;
  }
  switch (in.taskbar_edge) {
    case kEdgeTop:
      p = {Minus(in.request_x, scale.X(kMenuWidth)), in.request_y};
      break;
    case kEdgeRight:
    case kEdgeBottom:
      p = {Minus(in.request_x, scale.X(kMenuWidth)), Minus(in.request_y, scale.Y(kMenuHeight))};
      break;
    default:
      p = {in.request_x, in.request_y};
      // Summed in 64 bits because request_y may be near the int32 maximum. At 96 DPI, y 900 with
      // height 1000 reaches 1062, so y becomes 838.
      if (int64_t{p.y} + scale.Y(kMenuHeight) > in.full_screen_height) {
        p.y = Minus(in.full_screen_height, scale.Y(kMenuHeight));
      }
      break;
  }
  return p;
}

}  // namespace pavoke::app
