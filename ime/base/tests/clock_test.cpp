#include "ime/base/clock.h"
#include "ime/base/clock_p.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace sorq {
namespace {

constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;

TEST(Clock, FileTimeConvertsToMicrosSince1970) {
  struct Case {
    uint64_t file_time;
    uint64_t micros;
  } const cases[] = {
      {kFileTimeOf1970, 0},
      {kFileTimeOf1970 + 15000000, 1500000},  // 1970-01-01 00:00:01.5
      {kFileTimeOf1970 + 9, 0},               // below one microsecond
      {kFileTimeOf1970 + 16737984000000000ULL, 1673798400000000ULL},
  };
  for (const Case& c : cases) EXPECT_EQ(FileTimeToUnixMicros(c.file_time), c.micros);
}

TEST(Clock, NowSecondsAndMicrosFollowsTheSystemClock) {
  ClockImpl clock;
  uint64_t seconds = 0;
  uint32_t micros = 1000000;
  // Each reading between bounds from the clock it reads: the seconds with their micros from
  // the system file time, NowSeconds from the C library's time, which reads the kernel's
  // coarse clock and can still show the second that the file time has left.
  const uint64_t fine_before = FileTimeToUnixMicros(detail::SystemFileTime());
  clock.NowSecondsAndMicros(&seconds, &micros);
  const uint64_t fine_after = FileTimeToUnixMicros(detail::SystemFileTime());
  EXPECT_LE(fine_before, seconds * 1000000 + micros);
  EXPECT_LE(seconds * 1000000 + micros, fine_after);
  EXPECT_LT(micros, 1000000u);
  const uint64_t coarse_before = static_cast<uint64_t>(std::time(nullptr));
  const uint64_t coarse = clock.NowSeconds();
  EXPECT_LE(coarse_before, coarse);
  EXPECT_LE(coarse, static_cast<uint64_t>(std::time(nullptr)));
  // NowTime reads the file time too: between the reading above and one after it, however
  // long the machine took in between.
  const absl::Time now = clock.NowTime();
  const uint64_t now_micros = static_cast<uint64_t>(absl::ToUnixMicros(now));
  EXPECT_LE(seconds * 1000000 + micros, now_micros);
  EXPECT_LE(now_micros, FileTimeToUnixMicros(detail::SystemFileTime()));
}

TEST(Clock, CounterRunsForward) {
  ClockImpl clock;
  EXPECT_GT(clock.CounterFrequency(), 0u);
  const uint64_t first = clock.CounterTicks();
  EXPECT_GE(clock.CounterTicks(), first);
}

TEST(Clock, LocalOffsetComesFromTheLocalTimeOfDayTwo) {
  struct Case {
    int mday, hour, min, sec;
    int32_t offset;
  } const cases[] = {
      {2, 0, 0, 0, 0},       {2, 8, 0, 0, 28800},   {2, 5, 30, 0, 19800},
      {1, 21, 0, 0, -10800}, {1, 19, 0, 0, -18000}, {2, 5, 45, 59, 20700},  // seconds ignored
      {2, 14, 0, 0, 50400},
  };
  for (const Case& c : cases) {
    std::tm tm{};
    tm.tm_year = 70;
    tm.tm_mday = c.mday;
    tm.tm_hour = c.hour;
    tm.tm_min = c.min;
    tm.tm_sec = c.sec;
    EXPECT_EQ(LocalOffsetSeconds(&tm), c.offset) << c.mday << " " << c.hour << ":" << c.min;
  }
  EXPECT_EQ(LocalOffsetSeconds(nullptr), 32400);
}

TEST(Clock, SetFixedTimeZoneReplacesTheZone) {
  ClockImpl clock;
  clock.SetFixedTimeZone(-10800);
  const absl::Time t = absl::FromUnixSeconds(1700000000);
  EXPECT_EQ(clock.TimeZone().At(t).offset, -10800);
  EXPECT_EQ(absl::FormatTime("%H:%M", absl::FromUnixSeconds(0), clock.TimeZone()), "21:00");
}

// Each case runs in a process of its own, so the process clock is made here, after TZ is set.
TEST(Clock, ProcessClockKeepsTheOffsetOfItsCreationAllYear) {
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  ClockInterface& clock = Clock::GetClock();
  const absl::Time summer = absl::FromUnixSeconds(1688212800);  // 2023-07-01 12:00 UTC
  EXPECT_EQ(clock.TimeZone().At(absl::FromUnixSeconds(86400)).offset, -18000);
  EXPECT_EQ(clock.TimeZone().At(summer).offset, -18000) << "no daylight-saving change";
  EXPECT_EQ(&Clock::GetClock(), &clock);
}

class FakeClock : public ClockImpl {
 public:
  uint64_t NowSeconds() override { return 42; }
};

TEST(Clock, TestClockReplacesTheProcessClockUntilCleared) {
  FakeClock fake;
  ClockInterface& process = Clock::GetClock();
  Clock::SetClockForTest(&fake);
  EXPECT_EQ(Clock::GetClock().NowSeconds(), 42u);
  Clock::SetClockForTest(nullptr);
  EXPECT_EQ(&Clock::GetClock(), &process);
}

}  // namespace
}  // namespace sorq
