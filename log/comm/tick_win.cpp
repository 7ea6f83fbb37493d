/*
 * Supplies the tick count from GetTickCount, already 32-bit milliseconds.
 */
#include "log/comm/tick.h"
#include "platform/win32.h"

namespace kesk::comm {

uint32_t get_tick_count() { return GetTickCount(); }

}  // namespace kesk::comm
