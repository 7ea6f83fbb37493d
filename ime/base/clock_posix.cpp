/*
 * Supplies ClockImpl's readings from POSIX clocks, in the units the Windows build uses for file
 * times.
 */
#include <time.h>

#include "ime/base/clock_p.h"

namespace sorq::detail {

namespace {
// 100 ns units from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeEpoch = 116444736000000000ULL;
}  // namespace

uint64_t SystemFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 10000000 + static_cast<uint64_t>(ts.tv_nsec) / 100 +
         kFileTimeEpoch;
}

uint64_t PerformanceFrequency() { return 1000000000; }

// The monotonic clock does not jump when the system time is set. Nanosecond ticks match the
// frequency above.
uint64_t PerformanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000 + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace sorq::detail
