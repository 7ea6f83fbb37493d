// Turns white-on-black text coverage into premultiplied pixels of one colour, for text drawn
// onto layered windows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace UiLib {

// Each pixel's blue byte c is its coverage: blue, green and red become the colour's channel
// x c / 256 and alpha becomes c. The SSE2 path (when asked and the processor has it) colours
// eight pixels a step with the same arithmetic.
void ColorizeTextCoverage(uint32_t* pixels, size_t count, uint32_t argb, bool sse2);

}  // namespace UiLib
