/*
 * Supplies the tick count from the monotonic clock, which setting the wall clock does not move.
 */
#include <time.h>

#include "log/comm/tick.h"

namespace kesk::comm {

uint32_t get_tick_count() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Added up in 64 bits and then cut to 32, so the count wraps cleanly: 3 s and 250000000 ns give
  // 3250.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

}  // namespace kesk::comm
