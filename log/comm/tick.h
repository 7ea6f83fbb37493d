// Millisecond tick counts.
#pragma once

#include <cstdint>

namespace kesk::comm {

// The system tick count in milliseconds; wraps after 49.7 days.
uint32_t get_tick_count();

// Milliseconds since the program started, plus 2000000000; only differences mean anything.
int64_t tick_value();

}  // namespace kesk::comm
