/*
 * Gathers system and process times from Win32 as 100 ns ticks and hands them to UpdateCpuLoad,
 * with a separate pair of stored counters for each kind of load. When a reading fails, the stored
 * pair stays as it was, so the next good call covers the longer interval.
 */
#include "ime/base/cpu_stats.h"

#include "ime/base/logging.h"
#include "ime/base/win_util_p.h"
#include "platform/win32.h"

namespace sorq {
namespace {

// Exported by kernel32 but not declared by the Winelib headers.
using GetSystemTimesFn = BOOL(WINAPI*)(FILETIME* idle, FILETIME* kernel, FILETIME* user);

uint64_t Ticks(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

float CPUStats::GetSystemCpuLoad() {
  static const GetSystemTimesFn get_system_times =
      detail::SystemFunction<GetSystemTimesFn>(u"kernel32.dll", "GetSystemTimes");
  FILETIME idle, kernel, user;
  if (get_system_times == nullptr || !get_system_times(&idle, &kernel, &user)) {
    LOG(ERROR) << "::GetSystemTimes() failed: " << GetLastError();
    return 0.0f;
  }
  // Kernel time includes the idle time.
  const uint64_t total = Ticks(kernel) + Ticks(user);
  // With kernel 80, of which 60 is idle, and user 20, the total is 100 and busy is 40.
  const uint64_t busy = total - Ticks(idle);
  return UpdateCpuLoad(total, busy, &prev_system_total_, &prev_system_busy_);
}

float CPUStats::GetProcessCpuLoad() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) {
    LOG(ERROR) << "::GetProcessTimes() failed: " << GetLastError();
    return 0.0f;
  }
  // Total is the process's age in wall time, so two fully busy threads can give a load near 2.
  const uint64_t total = Ticks(now) - Ticks(creation);
  const uint64_t busy = Ticks(kernel) + Ticks(user);
  return UpdateCpuLoad(total, busy, &prev_process_total_, &prev_process_busy_);
}

uint32_t CPUStats::GetNumberOfProcessors() const {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

}  // namespace sorq
