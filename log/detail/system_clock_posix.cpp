/*
 * Process id, thread id and time for the logger, from POSIX and Linux calls.
 */
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "log/detail/system_clock.h"

namespace kesk::qlog::detail {

int64_t SystemProcessId() { return static_cast<int64_t>(getpid()); }

int64_t SystemThreadId() { return static_cast<int64_t>(syscall(SYS_gettid)); }

uint64_t SystemFileTime() {
  constexpr uint64_t kUnixEpochIn100ns = 116444736000000000ULL;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Both parts become 100 ns units: 1 s and 500 ns after 1970 add 10000005.
  return kUnixEpochIn100ns + static_cast<uint64_t>(ts.tv_sec) * 10000000ULL +
         static_cast<uint64_t>(ts.tv_nsec) / 100;
}

}  // namespace kesk::qlog::detail
