/*
 * Turns running counters into a load over the interval between two calls.
 */
#include "ime/base/cpu_stats.h"

#include "ime/base/logging.h"

namespace sorq {

float UpdateCpuLoad(uint64_t total, uint64_t busy, uint64_t* prev_total, uint64_t* prev_busy) {
  float load = 0.0f;
  if (total < *prev_total || busy < *prev_busy) {
    LOG(ERROR) << "Inconsistent time values are passed. ignored";
  } else if (total != *prev_total) {
    // With 1000 and 400 stored, 1200 and 450 give 50 / 200 = 0.25.
    load = static_cast<float>(static_cast<double>(busy - *prev_busy) /
                              static_cast<double>(total - *prev_total));
  }
  *prev_total = total;
  *prev_busy = busy;
  return load;
}

}  // namespace sorq
