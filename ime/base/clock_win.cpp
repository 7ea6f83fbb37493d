/*
 * Supplies ClockImpl's readings from Win32 calls.
 */
#include "ime/base/clock_p.h"
#include "platform/win32.h"

namespace sorq::detail {

uint64_t SystemFileTime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // The high half is widened first, because shifting a 32-bit value by 32 bits is undefined.
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

uint64_t PerformanceFrequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<uint64_t>(f.QuadPart);
}

uint64_t PerformanceCounter() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<uint64_t>(c.QuadPart);
}

}  // namespace sorq::detail
