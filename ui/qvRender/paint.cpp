/*
 * Splits packed ARGB into 0..1 floats: 0x80FF0000 gives alpha 0.502, red 1.
 */
#include "ui/qvRender/paint.h"

namespace qvr {

void Paint::setColor(uint32_t argb) {
  color.a = (argb >> 24 & 255) / 255.0f;
  color.r = (argb >> 16 & 255) / 255.0f;
  color.g = (argb >> 8 & 255) / 255.0f;
  color.b = (argb & 255) / 255.0f;
}

}  // namespace qvr
