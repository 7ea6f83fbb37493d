/*
 * Passes log lines to one replaceable appender function and keeps the level that producers test
 * beforehand. Level and appender are atomics, so threads may change them while others log.
 */
#include <atomic>
#include <ctime>
#include <mutex>

#include "log/detail/system_clock.h"
#include "log/qlog.h"

namespace kesk::qlog {
namespace {

std::atomic<int32_t> g_level{None};
std::atomic<LogAppenderFunc> g_appender{nullptr};
// Captured during static initialisation, so it is the thread that runs the program's start.
const int64_t g_main_tid = detail::SystemThreadId();

// Microseconds between the Windows file time epoch and the Unix epoch: 134774 days of 86400
// seconds.
constexpr int64_t kFileTimeToUnixMicros = 11644473600000000LL;

}  // namespace

int64_t logger_pid() {
  static const int64_t pid = detail::SystemProcessId();
  return pid;
}

// A thread's id never changes, and asking the system costs a call per line.
int64_t logger_tid() {
  thread_local const int64_t tid = detail::SystemThreadId();
  return tid;
}

int64_t logger_main_tid() { return g_main_tid; }

bool logger_is_enabled_for(LogLevel level) {
  // Relaxed order is enough, because the level guards no other data.
  return level >= g_level.load(std::memory_order_relaxed);
}

void logger_set_level(LogLevel level) { g_level.store(level, std::memory_order_relaxed); }

LogAppenderFunc logger_set_output(LogAppenderFunc appender) {
  return g_appender.exchange(appender);
}

void logger_write(LogEntryInfo* info, const char* text) {
  // Loaded once, so the null test and the call use the same function even when another thread
  // replaces it in between.
  LogAppenderFunc appender = g_appender.load();
  if (appender == nullptr) return;
  if (info != nullptr) {
    if (info->pid == -1) info->pid = logger_pid();
    if (info->tid == -1) info->tid = logger_tid();
    if (info->maintid == -1) info->maintid = logger_main_tid();
  }
  if (text == nullptr) {
    if (info != nullptr) info->level = Fatal;
    text = "NULL == _log";
  }
  appender(info, text);
}

int32_t log_gettimeofday(LogTimeval* tv, LogTimezone* tz) {
  if (tv != nullptr) {
    const int64_t micros =
        static_cast<int64_t>(detail::SystemFileTime() / 10) - kFileTimeToUnixMicros;
    const int64_t seconds = micros / 1000000;
    // A clock set before the Unix epoch gives 0, the value that stands for no time.
    tv->tv_sec = seconds < 0 ? 0 : static_cast<int32_t>(seconds);
    tv->tv_usec = static_cast<int32_t>(micros % 1000000);
  }
  if (tz != nullptr) {
    static std::once_flag tz_once;
    std::call_once(tz_once, [] { tzset(); });
    // timezone counts seconds west of UTC and is set by tzset, hence the call above; UTC+1 gives
    // -3600 / 60 = -60.
    tz->tz_minuteswest = static_cast<int32_t>(timezone / 60);
    tz->tz_dsttime = daylight;
  }
  return 0;
}

}  // namespace kesk::qlog
