// CPU load of the whole system and of the current process between two calls, and the
// number of processors.
#pragma once

#include <cstdint>

namespace sorq {

class CPUStatsInterface {
 public:
  virtual ~CPUStatsInterface() = default;
  // Busy share of all processors since the previous call (since boot at the first call).
  virtual float GetSystemCpuLoad() = 0;
  // CPU time of this process per wall time since the previous call (since the process started
  // at the first call); not divided by the processor count, so it can exceed 1.
  virtual float GetProcessCpuLoad() = 0;
  virtual uint32_t GetNumberOfProcessors() const = 0;
};

// Not shared between threads. Failures and counters that run backwards give a load of 0 and
// an ERROR line.
class CPUStats : public CPUStatsInterface {
 public:
  float GetSystemCpuLoad() override;
  float GetProcessCpuLoad() override;
  uint32_t GetNumberOfProcessors() const override;

 private:
  // All in 100 ns ticks.
  uint64_t prev_system_total_ = 0;
  uint64_t prev_system_busy_ = 0;
  uint64_t prev_process_total_ = 0;
  uint64_t prev_process_busy_ = 0;
};

// (new busy - stored busy) / (new total - stored total); 0 when the totals are equal, and 0
// with an ERROR line when either counter is below its stored value. Stores the new values in
// every case.
float UpdateCpuLoad(uint64_t total, uint64_t busy, uint64_t* prev_total, uint64_t* prev_busy);

}  // namespace sorq
