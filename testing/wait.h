// Waiting in tests: for the event itself, never for a fixed time. A deadline is what a quiet
// machine needs with room to spare; PAVOKE_TEST_TIME_SCALE (a number, 1 when unset) stretches
// every deadline at once for slow or loaded machines.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

namespace pavoke::testing {

// PAVOKE_TEST_TIME_SCALE, at least 1.
double TimeScale();
// A quiet machine's deadline stretched by the scale.
std::chrono::milliseconds Scaled(std::chrono::milliseconds quiet);
uint32_t ScaledMs(uint32_t quiet_ms);

// Calls `done` (which may pump the thread's messages), at first every millisecond and at
// last every 50 ms, until it holds or the scaled deadline passes, timed on the steady clock.
// The failure says what was awaited and how long the wait took.
::testing::AssertionResult WaitFor(std::string_view what, std::chrono::milliseconds quiet,
                                   const std::function<bool()>& done);

}  // namespace pavoke::testing
