/*
 * Runs the flush loop on the test's own thread with a counter in place of the real flush. The loop
 * returns only through the stop event, set by the counter or beforehand.
 */
#include <gtest/gtest.h>

#include "app/base/log_init_p.h"
#include "platform/win32.h"

namespace pavoke::app {
namespace {

HANDLE g_stop = nullptr;
int g_flushes = 0;
int g_stop_after = 0;

void CountingFlush() {
  if (++g_flushes == g_stop_after) SetEvent(g_stop);
}

class LogFlushLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(g_stop, nullptr);
    g_flushes = 0;
  }
  void TearDown() override { CloseHandle(g_stop); }
};

TEST_F(LogFlushLoop, FlushesOnEveryQuietPeriodUntilStopped) {
  g_stop_after = 3;
  detail::RunLogFlushLoop(g_stop, 1, &CountingFlush);
  EXPECT_EQ(g_flushes, 3) << "the loop ends at the first wait after the stop";
}

TEST_F(LogFlushLoop, AStopSetBeforeTheFirstPeriodEndsWithoutAFlush) {
  SetEvent(g_stop);
  // The counter is raised before it is compared, so zero never matches.
  g_stop_after = 0;
  detail::RunLogFlushLoop(g_stop, 60000, &CountingFlush);
  EXPECT_EQ(g_flushes, 0);
}

}  // namespace
}  // namespace pavoke::app
