/*
 * Win32 calls behind the logger's ids and time.
 */
#include "log/detail/system_clock.h"

#include "platform/win32.h"

namespace kesk::qlog::detail {

int64_t SystemProcessId() { return static_cast<int64_t>(GetCurrentProcessId()); }

int64_t SystemThreadId() { return static_cast<int64_t>(GetCurrentThreadId()); }

uint64_t SystemFileTime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // The high half is widened before the shift, which would otherwise lose its bits.
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace kesk::qlog::detail
