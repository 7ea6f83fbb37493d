#include "ui/qvRender/gdi/color_adjust.h"

#include <gtest/gtest.h>

namespace UiLib {
namespace {

TEST(AdjustColorHsl, ShiftsHueAndScalesSaturationAndLightness) {
  const struct {
    uint32_t colour;
    int16_t h, s, l;
    uint32_t expected;
  } cases[] = {
      {0x123456AB, 180, 100, 100, 0x123456AB},  // neutral
      {0x800000FF, 300, 100, 100, 0x8000FF00},  // red (lowest byte) + 120 degrees = green
      {0x800000FF, 60, 100, 100, 0x80FF0000},   // red - 120 degrees = blue
      {0xFF0000FF, 180, 0, 100, 0xFF7F7F7F},    // no saturation: grey of lightness 0.5
      {0xFF0000FF, 180, 100, 0, 0xFF000000},    // no lightness: black
      {0xFFFFFFFF, 180, 100, 50, 0xFF7F7F7F},
      {0x00FFFFFF, 0, 100, 100, 0x00FFFFFF},  // white has no hue to turn
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdjustColorHsl(c.colour, c.h, c.s, c.l), c.expected)
        << std::hex << c.colour << " " << std::dec << c.h << "," << c.s << "," << c.l;
  }
}

}  // namespace
}  // namespace UiLib
