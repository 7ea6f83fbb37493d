// Hue, saturation and lightness adjustment of a colour, for controls whose colours follow a
// colour scheme.
#pragma once

#include <cstdint>

namespace UiLib {

// hue 180, saturation 100 and lightness 100 are neutral. The lowest byte is red, the next
// green, the third blue (the platform's COLORREF order); the top byte is kept. The hue moves
// by hue - 180 degrees, saturation and lightness are multiplied by their percentages.
uint32_t AdjustColorHsl(uint32_t colour, int16_t hue, int16_t saturation, int16_t lightness);

}  // namespace UiLib
