// The system readings behind ClockImpl: Win32 under Winelib, POSIX in the native build.
#pragma once

#include <cstdint>

namespace sorq::detail {

// The system time as a Windows file time (100 ns units since 1601-01-01 UTC).
uint64_t SystemFileTime();
uint64_t PerformanceFrequency();
uint64_t PerformanceCounter();

}  // namespace sorq::detail
