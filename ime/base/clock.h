// The IME code base's clock: wall-clock time, a high-resolution counter and a time zone.
// The process-wide clock's zone is a fixed offset from UTC worked out once from the
// machine's local time, so it never follows a daylight-saving change.
#pragma once

#include <cstdint>
#include <ctime>

#include "absl/time/time.h"

namespace sorq {

class ClockInterface {
 public:
  virtual ~ClockInterface() = default;
  // Since 1970-01-01 00:00:00 UTC.
  virtual void NowSecondsAndMicros(uint64_t* seconds, uint32_t* microseconds) = 0;
  virtual uint64_t NowSeconds() = 0;
  virtual absl::Time NowTime() = 0;
  virtual uint64_t CounterFrequency() = 0;
  virtual uint64_t CounterTicks() = 0;
  virtual const absl::TimeZone& TimeZone() = 0;
  // Not synchronised with readers.
  virtual void SetFixedTimeZone(int32_t offset_seconds) = 0;
};

class ClockImpl : public ClockInterface {
 public:
  // Starts in the machine's local time zone.
  ClockImpl();

  void NowSecondsAndMicros(uint64_t* seconds, uint32_t* microseconds) override;
  uint64_t NowSeconds() override;
  absl::Time NowTime() override;
  uint64_t CounterFrequency() override;
  uint64_t CounterTicks() override;
  const absl::TimeZone& TimeZone() override;
  void SetFixedTimeZone(int32_t offset_seconds) override;

 private:
  absl::TimeZone time_zone_;
};

class Clock {
 public:
  // The process-wide clock, made on first use and kept until the process ends.
  static ClockInterface& GetClock();
  // Makes GetClock return `clock` until called again with null. For tests.
  static void SetClockForTest(ClockInterface* clock);
};

// Microseconds since 1970 of a Windows file time (100 ns units since 1601).
uint64_t FileTimeToUnixMicros(uint64_t file_time);

// The offset east of UTC read from the local time of the instant 86400 (1970-01-02 00:00:00
// UTC); seconds of that time are ignored. Null (localtime failed) gives nine hours.
int32_t LocalOffsetSeconds(const std::tm* local_at_day_two);

}  // namespace sorq
