/*
 * Serves time through one process-wide clock that a test can replace. GetClock prefers the test
 * clock when one is set, and otherwise builds the shared ClockImpl on first use. Wall-clock
 * readings with microseconds start as Windows file times from the detail functions and are
 * converted here, so both platforms share the same arithmetic.
 */
#include "ime/base/clock.h"

#include <atomic>

#include "ime/base/clock_p.h"

namespace sorq {

namespace {
// Microseconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeEpochMicros = 11644473600000000ULL;
constexpr int32_t kFallbackOffset = 9 * 3600;

std::atomic<ClockInterface*> g_test_clock{nullptr};

ClockInterface& ProcessClock() {
  // Never destroyed: readers may run during process exit.
  static ClockImpl* const clock = [] {
    // The zone is fixed inside the static's initialiser, which runs once while other threads wait,
    // so no reader sees it change.
    auto* c = new ClockImpl();
    const std::time_t day_two = 86400;
    c->SetFixedTimeZone(LocalOffsetSeconds(std::localtime(&day_two)));
    return c;
  }();
  return *clock;
}
}  // namespace

uint64_t FileTimeToUnixMicros(uint64_t file_time) { return file_time / 10 - kFileTimeEpochMicros; }

int32_t LocalOffsetSeconds(const std::tm* local) {
  if (!local) return kFallbackOffset;
  // At UTC+9 the local time is day 2, 09:00, giving 9 hours or 32400. At UTC-5 it is day 1, 19:00,
  // giving -24 + 19 = -5 hours or -18000.
  return (((local->tm_mday - 2) * 24 + local->tm_hour) * 60 + local->tm_min) * 60;
}

ClockImpl::ClockImpl() : time_zone_(absl::LocalTimeZone()) {}

void ClockImpl::NowSecondsAndMicros(uint64_t* seconds, uint32_t* microseconds) {
  const uint64_t micros = FileTimeToUnixMicros(detail::SystemFileTime());
  *seconds = micros / 1000000;
  *microseconds = static_cast<uint32_t>(micros % 1000000);
}

uint64_t ClockImpl::NowSeconds() { return static_cast<uint64_t>(std::time(nullptr)); }

absl::Time ClockImpl::NowTime() {
  uint64_t seconds = 0;
  uint32_t micros = 0;
  NowSecondsAndMicros(&seconds, &micros);
  return absl::FromUnixSeconds(static_cast<int64_t>(seconds)) + absl::Microseconds(micros);
}

uint64_t ClockImpl::CounterFrequency() { return detail::PerformanceFrequency(); }

uint64_t ClockImpl::CounterTicks() { return detail::PerformanceCounter(); }

const absl::TimeZone& ClockImpl::TimeZone() { return time_zone_; }

void ClockImpl::SetFixedTimeZone(int32_t offset_seconds) {
  time_zone_ = absl::FixedTimeZone(offset_seconds);
}

ClockInterface& Clock::GetClock() {
  if (ClockInterface* test = g_test_clock.load(std::memory_order_acquire)) return *test;
  return ProcessClock();
}

void Clock::SetClockForTest(ClockInterface* clock) {
  g_test_clock.store(clock, std::memory_order_release);
}

}  // namespace sorq
