/*
 * Polls a condition until it holds or its deadline passes. WaitFor stretches the deadline through
 * Scaled, which takes its factor from TimeScale, so one setting governs every wait in the process.
 */
#include "testing/wait.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace pavoke::testing {

double TimeScale() {
  // Parsed on the first call only: a later change of the variable has no effect. Text that does
  // not begin with a number, or a value of 1 or less, gives 1.
  static const double scale = [] {
    const char* text = std::getenv("PAVOKE_TEST_TIME_SCALE");
    char* end = nullptr;
    const double value = text != nullptr ? std::strtod(text, &end) : 1.0;
    return text != nullptr && end != text && value > 1.0 ? value : 1.0;
  }();
  return scale;
}

std::chrono::milliseconds Scaled(std::chrono::milliseconds quiet) {
  // The cast drops the fraction: 5 ms at a scale of 1.5 become 7 ms.
  return std::chrono::milliseconds(static_cast<int64_t>(quiet.count() * TimeScale()));
}

uint32_t ScaledMs(uint32_t quiet_ms) {
  return static_cast<uint32_t>(Scaled(std::chrono::milliseconds(quiet_ms)).count());
}

::testing::AssertionResult WaitFor(std::string_view what, std::chrono::milliseconds quiet,
                                   const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + Scaled(quiet);
  // Quick to see an event that comes soon, without busying a loaded machine with a slow one.
  std::chrono::milliseconds pause(1);
  // The condition is tested before the clock, so it runs even with a zero deadline and once more
  // after the last sleep.
  while (!done()) {
    if (Clock::now() >= end) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      return ::testing::AssertionFailure()
             << "waited " << waited.count() << " ms for " << what
             << " (PAVOKE_TEST_TIME_SCALE=" << TimeScale() << " stretches the deadline)";
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pavoke::testing
