#include "ui/UiLib/Core/base/engine_log.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/UiLib/Core/window/window_center.h"

namespace UiLib {
namespace {

TEST(EngineLogSink, LineLayout) {
  const EngineLogTime t{2026, 3, 14, 9, 5, 7, 42};
  EXPECT_EQ(EngineLogSink::FormatLine(t, 1234, 4, "TimerManager",
                                      "create ui timer manager window fail =5"),
            "(2026-3-14:9:05:07:042 01234)-e/TimerManager:create ui timer manager window fail "
            "=5\n");
  const char letters[] = {'v', 'd', 'i', 'w', 'e', 'v', 'd'};
  for (int level = 0; level < 7; ++level) {
    EXPECT_EQ(EngineLogSink::LevelLetter(level), letters[level]) << level;
  }
  const std::string long_message(6000, 'm');
  EXPECT_EQ(EngineLogSink::FormatLine(t, 1, 2, "T", long_message.c_str()).size(),
            EngineLogSink::kLineBytes - 1);
}

TEST(CenterCoordinate, PlacementRule) {
  struct Case {
    int center_lo, center_hi, area_lo, area_hi, extent, screen, want;
  } cases[] = {
      {0, 1000, 0, 1000, 200, 1280, 400},    // centred
      {800, 1000, 0, 1000, 200, 1280, 800},  // fits exactly at the right edge
      {900, 1100, 0, 1000, 200, 1280, 800},  // pushed back inside the area
      // Wider than the work area: the primary screen's centre only when the reference centre
      // lies left of half the width (a monitor at a negative origin), else the area's start.
      {-1000, 0, -1000, 0, 1500, 1280, -110},
      {-1000, 0, -1000, 0, 3000, 1280, -860},
      {1280, 2280, 1280, 2280, 1500, 1280, 1280},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CenterCoordinate(c.center_lo, c.center_hi, c.area_lo, c.area_hi, c.extent, c.screen),
              c.want);
  }
}

}  // namespace
}  // namespace UiLib
