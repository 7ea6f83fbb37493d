// Seams of the logging helper inside app/base: the throttle's clock and the logger-ready
// marker that InitLog and the shut-down set.
#pragma once

#include <atomic>
#include <cstdint>

namespace pavoke::app::detail {

// UTC seconds since 1970.
using LogClock = int64_t (*)();
// Replaces the throttle's clock and returns the previous one; null restores the system clock.
LogClock SetLogClock(LogClock clock);

// The log flush thread's handle: null until InitLog started the thread, INVALID_HANDLE_VALUE
// after shut-down stopped it. WriteLog writes only while it is not null.
std::atomic<void*>& LogReadyMarker();

}  // namespace pavoke::app::detail
