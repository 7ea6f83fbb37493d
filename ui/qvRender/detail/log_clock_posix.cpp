/*
 * Takes the whole timestamp from one reading of the system clock, so the date, the seconds and the
 * milliseconds describe the same moment, and adds the kernel's id of the calling thread.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "ui/qvRender/log_print.h"

namespace qvr::detail {

void LogNow(LogTime* time, uint32_t* threadId) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&secs, &tm);
  const int ms = int(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  *time = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
  *threadId = uint32_t(syscall(SYS_gettid));
}

}  // namespace qvr::detail
