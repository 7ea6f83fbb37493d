#include "app/hub/menu_placement.h"

namespace pavoke::app {

namespace {

int32_t MulDivRounded(int32_t value, int32_t numerator, int32_t denominator) {
  const int64_t product = static_cast<int64_t>(value) * numerator;
  const int64_t half = denominator / 2;
  return static_cast<int32_t>(product >= 0 ? (product + half) / denominator
                                           : (product - half) / denominator);
}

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
    p.x = bar.left - scale.X(kStatusBarOffsetX);
    if (p.x >= 0) {
      p.y = bar.bottom - scale.Y(kStatusBarBelowY);
      if (p.y < 0) p.y = bar.top;
    } else {
      p.x = bar.left;
      p.y = bar.top - scale.Y(kStatusBarAboveY);
      if (p.y < 0) p.y = bar.bottom;
    }
    return p;
  }
  switch (in.taskbar_edge) {
    case kEdgeTop:
      p = {in.request_x - scale.X(kMenuWidth), in.request_y};
      break;
    case kEdgeRight:
    case kEdgeBottom:
      p = {in.request_x - scale.X(kMenuWidth), in.request_y - scale.Y(kMenuHeight)};
      break;
    default:
      p = {in.request_x, in.request_y};
      if (p.y + scale.Y(kMenuHeight) > in.full_screen_height) {
        p.y = in.full_screen_height - scale.Y(kMenuHeight);
      }
      break;
  }
  return p;
}

}  // namespace pavoke::app
