/*
 * Converts a colour to hue, saturation and lightness, adjusts these and converts back, with one
 * helper call for each channel. For pure red (0x0000FF) at lightness 50, l falls from 0.5 to 0.25,
 * q is 0.5 and p is 0, so red becomes 127 and the others 0.
 */
#include "ui/qvRender/gdi/color_adjust.h"

#include <algorithm>

namespace UiLib {

namespace {

// One channel of the HSL-to-RGB conversion; t is the hue fraction shifted for the channel.
float HueToChannel(float p, float q, float t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (6 * t < 1) return p + (q - p) * 6 * t;
  if (2 * t < 1) return q;
  if (3 * t < 2) return p + (q - p) * 6 * (2.0f / 3 - t);
  return p;
}

// Saturation or lightness above 100 can push a channel outside 0 to 1; clamping comes before the
// cast, which is undefined for floats out of range.
uint32_t ToByte(float channel) {
  return static_cast<uint32_t>(std::clamp(255 * channel, 0.0f, 255.0f));
}

}  // namespace

uint32_t AdjustColorHsl(uint32_t colour, int16_t hue, int16_t saturation, int16_t lightness) {
  if (hue == 180 && saturation == 100 && lightness == 100) return colour;
  const float r = (colour & 0xFF) / 255.0f;
  const float g = ((colour >> 8) & 0xFF) / 255.0f;
  const float b = ((colour >> 16) & 0xFF) / 255.0f;
  const float lo = std::min({r, g, b});
  const float hi = std::max({r, g, b});
  float l = (lo + hi) / 2;
  float h = 0;
  float s = 0;
  if (hi != lo) {
    const float d = hi - lo;
    s = 2 * l <= 1 ? d / (hi + lo) : d / (2 - hi - lo);
    if (hi == r) {
      h = (g - b) / d;
      if (h < 0) h += 6;
    } else if (hi == g) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    h *= 60;
  }
  h += hue - 180;
  // One turn is enough for hue arguments from 0 to 360, as HueToChannel wraps once more.
  if (h <= 0) h += 360;
  s *= saturation / 100.0f;
  l *= lightness / 100.0f;

  const float q = 2 * l < 1 ? l * (1 + s) : l + s - l * s;
  const float p = 2 * l - q;
  const float t = h / 360;
  return (colour & 0xFF000000u) | ToByte(HueToChannel(p, q, t + 1.0f / 3)) |
         ToByte(HueToChannel(p, q, t)) << 8 | ToByte(HueToChannel(p, q, t - 1.0f / 3)) << 16;
}

}  // namespace UiLib
