/*
 * Reads the calling thread's CPU clock and joins seconds and nanoseconds into one duration.
 */
#include "testing/cpu_time.h"

#include <time.h>

namespace pavoke::testing {

std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace pavoke::testing
