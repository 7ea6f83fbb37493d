#include "ui/qvRender/gdi/cpu_features.h"

#include <cpuid.h>

namespace UiLib {

namespace {

uint32_t g_features = 0;

// Runs before main, before any thread reads the word.
[[maybe_unused]] const bool g_detected = (DetectCpuFeatures(), true);

}  // namespace

void DetectCpuFeatures() {
  g_features = 0;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(0, eax, ebx, ecx, edx);
  if (eax < 1) return;
  __cpuid(1, eax, ebx, ecx, edx);
  if (edx & bit_SSE2) g_features |= kCpuFeatureSse2;
}

uint32_t CpuFeatures() { return g_features; }

bool CpuHasSse2() { return (g_features & kCpuFeatureSse2) != 0; }

}  // namespace UiLib
