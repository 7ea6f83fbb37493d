/*
 * Recolours text pixels in place, taking coverage from the blue byte alone. The vector loop
 * handles whole groups of eight and the plain loop finishes the rest, or does everything when SSE2
 * is off.
 */
#include "ui/qvRender/gdi/text_colorize.h"

#include <emmintrin.h>

namespace UiLib {

namespace {

void ColorizePlain(uint32_t* p, size_t count, uint32_t argb) {
  const uint32_t b = argb & 0xFF, g = (argb >> 8) & 0xFF, r = (argb >> 16) & 0xFF;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = p[i] & 0xFF;
    // The shift divides by 256, so full coverage of a 255 channel gives 255 * 255 >> 8 = 254, and
    // no channel exceeds the alpha.
    p[i] = c << 24 | ((r * c) >> 8) << 16 | ((g * c) >> 8) << 8 | ((b * c) >> 8);
  }
}

// Four pixels: the coverage is spread over 16-bit lanes, multiplied by the colour, shifted
// down by 8 and packed back, with the coverage as alpha.
__m128i ColorizeFour(__m128i px, __m128i colour16) {
  const __m128i coverage = _mm_and_si128(px, _mm_set1_epi32(0xFF));
  const __m128i spread = _mm_or_si128(coverage, _mm_slli_epi32(coverage, 16));
  // The largest product, 65025, fits an unsigned 16-bit lane, so the low half is exact.
  const __m128i lo =
      _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi32(spread, spread), colour16), 8);
  const __m128i hi =
      _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi32(spread, spread), colour16), 8);
  return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_slli_epi32(coverage, 24));
}

}  // namespace

void ColorizeTextCoverage(uint32_t* pixels, size_t count, uint32_t argb, bool sse2) {
  size_t i = 0;
  if (sse2) {
    const short b = argb & 0xFF, g = (argb >> 8) & 0xFF, r = (argb >> 16) & 0xFF;
    // The zero in the fourth lane keeps alpha empty until the coverage is merged in.
    const __m128i colour16 = _mm_setr_epi16(b, g, r, 0, b, g, r, 0);
    for (; i + 8 <= count; i += 8) {
      __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
      _mm_storeu_si128(at, ColorizeFour(_mm_loadu_si128(at), colour16));
      _mm_storeu_si128(at + 1, ColorizeFour(_mm_loadu_si128(at + 1), colour16));
    }
  }
  ColorizePlain(pixels + i, count - i, argb);
}

}  // namespace UiLib
