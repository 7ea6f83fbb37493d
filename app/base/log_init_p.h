// The flush thread's loop, apart from its 5 s period and qlog_flush, so a test can drive it.
#pragma once

#include <cstdint>

namespace pavoke::app::detail {

// Calls `flush` each time `stop_event` stays unset for `period_ms` (a monotonic wait) and
// returns once the event is set. Winelib only.
void RunLogFlushLoop(void* stop_event, uint32_t period_ms, void (*flush)());

}  // namespace pavoke::app::detail
