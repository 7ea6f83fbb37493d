/*
 * Runs UpdateCpuLoad over a table of previous and new counters and checks the load, the stored
 * counters and the error line for each row. The "half busy" row, for example, gives (1200 - 200) /
 * (3000 - 1000) = 0.5.
 */
#include "ime/base/cpu_stats.h"

#include <gtest/gtest.h>

#include "testing/sorq_log_capture.h"

namespace sorq {
namespace {

TEST(UpdateCpuLoad, TakesTheShareOfTheDifferencesAndStoresTheNewCounters) {
  struct Case {
    const char* name;
    uint64_t prev_total, prev_busy, total, busy;
    float load;
    bool error_line;
  } cases[] = {
      {"first call since boot", 0, 0, 400, 100, 0.25f, false},
      {"half busy", 1000, 200, 3000, 1200, 0.5f, false},
      {"same tick: no division", 5000, 100, 5000, 300, 0.0f, false},
      {"total ran backwards", 5000, 100, 4000, 200, 0.0f, true},
      {"busy ran backwards", 5000, 100, 6000, 50, 0.0f, true},
      // Process load per wall time is not divided by the processor count.
      {"above one", 100, 0, 200, 300, 3.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pavoke::testing::SorqLogCapture log;
    // These go in as the previous counters and must come back as the new ones, even in the rows
    // where a counter ran backwards.
    uint64_t total = c.prev_total, busy = c.prev_busy;
    EXPECT_FLOAT_EQ(UpdateCpuLoad(c.total, c.busy, &total, &busy), c.load);
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(busy, c.busy);
    EXPECT_EQ(log.Has("ERROR", "Inconsistent time values are passed. ignored"), c.error_line);
  }
}

}  // namespace
}  // namespace sorq
