// Where the configuration menu opens: beside the input method's status bar, or by the
// taskbar's edge at the point the input method asked for.
#pragma once

#include <cstdint>
#include <optional>

namespace pavoke::app {

struct MenuPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const MenuPoint&) const = default;
};

struct MenuRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Screen edges as the shell reports the taskbar's (ABE_LEFT ... ABE_BOTTOM).
enum TaskbarEdge : uint32_t { kEdgeLeft = 0, kEdgeTop = 1, kEdgeRight = 2, kEdgeBottom = 3 };

// Converts 96-DPI units to pixels, rounding as MulDiv does.
struct DpiScale {
  int32_t dpi_x = 96;
  int32_t dpi_y = 96;
  int32_t X(int32_t value) const;
  int32_t Y(int32_t value) const;
};

struct MenuPlacement {
  int32_t request_x = 0;
  int32_t request_y = 0;
  bool from_status = false;
  // The rectangle of the "StatusBarWnd" window, when one exists.
  std::optional<MenuRect> status_bar;
  uint32_t taskbar_edge = kEdgeLeft;  // left when the shell could not say
  int32_t full_screen_height = 0;     // SM_CYFULLSCREEN
};

MenuPoint PlaceConfigMenu(const MenuPlacement& in, const DpiScale& scale);

}  // namespace pavoke::app
