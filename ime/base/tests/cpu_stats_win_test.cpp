/*
 * Runs CPUStats on the live system, so the processor count is compared exactly but the loads only
 * by range.
 */
#include "ime/base/cpu_stats.h"

#include <gtest/gtest.h>

#include "platform/win32.h"

namespace sorq {
namespace {

TEST(CPUStats, ReportsTheSystemsProcessorCount) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  CPUStats stats;
  EXPECT_EQ(stats.GetNumberOfProcessors(), info.dwNumberOfProcessors);
  EXPECT_GE(stats.GetNumberOfProcessors(), 1u);
}

TEST(CPUStats, LoadsOfRealCountersAreShares) {
  CPUStats stats;
  const float system = stats.GetSystemCpuLoad();
  EXPECT_GE(system, 0.0f);
  EXPECT_LE(system, 1.0f);
  // volatile keeps the compiler from removing the loop, which uses processor time before the next
  // readings.
  volatile uint64_t spin = 0;
  for (int i = 0; i < 20000000; ++i) spin = spin + i;
  EXPECT_GE(stats.GetProcessCpuLoad(), 0.0f);
  EXPECT_GE(stats.GetSystemCpuLoad(), 0.0f);
}

}  // namespace
}  // namespace sorq
