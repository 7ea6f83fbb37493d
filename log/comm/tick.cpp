#include "log/comm/tick.h"

namespace kesk::comm {
namespace {

const uint32_t g_start_tick = get_tick_count();

}  // namespace

int64_t tick_value() {
  // Unsigned subtraction carries the count across a wrap of the 32-bit ticks.
  return static_cast<int64_t>(static_cast<uint32_t>(get_tick_count() - g_start_tick)) + 2000000000;
}

}  // namespace kesk::comm
