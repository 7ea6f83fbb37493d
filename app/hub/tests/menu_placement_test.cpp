/*
 * Checks the hub's menu placement as pure arithmetic, with no window created. A table of requests
 * goes through PlaceConfigMenu, where a status-bar rectangle, if given and asked for, takes
 * precedence over the taskbar edge. A second test pins the rounding of DpiScale, on which the
 * scaled rows of the table depend.
 */
#include "app/hub/menu_placement.h"

#include <gtest/gtest.h>

#include <climits>

namespace pavoke::app {
namespace {

// The status-bar rows rest on offsets 247, 185 and 184: 1000 - 247 = 753 and 930 - 185 = 745, but
// 100 - 247 is negative, so x stays 100 and y is 500 - 184 = 316. The taskbar rows use 242 and
// 162: 1000 - 242 = 758 and 1040 - 162 = 878.
TEST(PlaceConfigMenu, StatusBarAndTaskbarRules) {
  const DpiScale dpi96;
  // At 1.5 the offsets 370.5 and 277.5 round up to 371 and 278, giving 629 and 652.
  const DpiScale dpi144{144, 144};
  struct Case {
    const char* name;
    MenuPlacement in;
    DpiScale scale;
    MenuPoint want;
  } cases[] = {
      {"bar far right: left of it, bottom-aligned",
       {0, 0, true, MenuRect{1000, 900, 1100, 930}, kEdgeBottom, 1000},
       dpi96,
       {753, 745}},
      {"bar near the top: y falls back to its top",
       {0, 0, true, MenuRect{1000, 10, 1100, 40}, kEdgeBottom, 1000},
       dpi96,
       {753, 10}},
      {"bar at left 100: x stays, above the bar",
       {0, 0, true, MenuRect{100, 500, 200, 530}, kEdgeBottom, 1000},
       dpi96,
       {100, 316}},
      {"bar at left 100 near the top: below it",
       {0, 0, true, MenuRect{100, 100, 200, 130}, kEdgeBottom, 1000},
       dpi96,
       {100, 130}},
      {"bar exactly at 247: x 0 counts as not negative",
       {0, 0, true, MenuRect{247, 300, 300, 330}, kEdgeBottom, 1000},
       dpi96,
       {0, 145}},
      {"bar at 144 DPI",
       {0, 0, true, MenuRect{1000, 900, 1100, 930}, kEdgeBottom, 1000},
       dpi144,
       {629, 652}},
      {"from the status bar but no bar window: taskbar rule",
       {1000, 1040, true, std::nullopt, kEdgeBottom, 1000},
       dpi96,
       {758, 878}},
      {"not from the status bar: the bar is ignored",
       {1000, 1040, false, MenuRect{1000, 900, 1100, 930}, kEdgeBottom, 1000},
       dpi96,
       {758, 878}},
      {"taskbar right", {1000, 500, false, std::nullopt, kEdgeRight, 1000}, dpi96, {758, 338}},
      {"taskbar top", {1000, 40, false, std::nullopt, kEdgeTop, 1000}, dpi96, {758, 40}},
      {"taskbar left, fits", {40, 500, false, std::nullopt, kEdgeLeft, 1000}, dpi96, {40, 500}},
      {"taskbar left, pushed up",
       {40, 900, false, std::nullopt, kEdgeLeft, 1000},
       dpi96,
       {40, 838}},
      {"taskbar left, exactly fits",
       {40, 838, false, std::nullopt, kEdgeLeft, 1000},
       dpi96,
       {40, 838}},
      {"empty request", {0, 0, false, std::nullopt, kEdgeLeft, 1000}, dpi96, {0, 0}},
      {"unknown edge counts as left", {5, 5, false, std::nullopt, 9, 1000}, dpi96, {5, 5}},
      {"request at the int32 minimum saturates",
       {INT32_MIN, INT32_MIN, false, std::nullopt, kEdgeBottom, 1000},
       dpi96,
       {INT32_MIN, INT32_MIN}},
      {"request at the int32 maximum is pushed up",
       {INT32_MAX, INT32_MAX, false, std::nullopt, kEdgeLeft, 1000},
       dpi96,
       {INT32_MAX, 838}},
      {"taskbar top at the minimum",
       {INT32_MIN, 0, false, std::nullopt, kEdgeTop, 1000},
       dpi96,
       {INT32_MIN, 0}},
  };
  for (const Case& c : cases) {
    const MenuPoint got = PlaceConfigMenu(c.in, c.scale);
    // EXPECT rather than ASSERT lets the remaining rows run, and the row's name tells which one
    // failed.
    EXPECT_EQ(got.x, c.want.x) << c.name;
    EXPECT_EQ(got.y, c.want.y) << c.name;
  }
}

TEST(DpiScale, RoundsLikeMulDiv) {
  // The axes differ so that mixing them up shows: 247 scaled by the y value would give 371, not
  // 309.
  const DpiScale s{120, 144};
  EXPECT_EQ(s.X(247), 309);  // 308.75
  EXPECT_EQ(s.Y(185), 278);  // 277.5 rounds up
  EXPECT_EQ(s.X(-10), -13);  // -12.5 rounds away from zero
  EXPECT_EQ(DpiScale{}.X(242), 242);
}

}  // namespace
}  // namespace pavoke::app
