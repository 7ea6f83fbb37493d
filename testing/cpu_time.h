// The CPU time a thread has used: what a piece of work costs on its own thread, which other
// work loading the machine does not stretch as it stretches the wall clock.
#pragma once

#include <chrono>

namespace pavoke::testing {

// The calling thread's CPU time so far (user and system).
std::chrono::nanoseconds ThreadCpuTime();

}  // namespace pavoke::testing
