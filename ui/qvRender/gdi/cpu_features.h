// The processor feature word, read once during static initialisation: its SSE2 bit picks the
// vector path of the text colouriser.
#pragma once

#include <cstdint>

namespace UiLib {

inline constexpr uint32_t kCpuFeatureSse2 = 0x4;

// Clears the word and sets kCpuFeatureSse2 when cpuid leaf 1 exists and reports SSE2.
void DetectCpuFeatures();
uint32_t CpuFeatures();
bool CpuHasSse2();

}  // namespace UiLib
