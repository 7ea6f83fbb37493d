#include "app/base/log.h"

#include <ctime>
#include <string>

#include "app/base/log_p.h"
#include "log/qlog.h"

namespace pavoke::app {

namespace {

constexpr int32_t kLinesPerWindow = 2000000;
constexpr int64_t kWindowSeconds = 86400;
// A file that has filled its window looks at the clock again only at these steps, or on
// every call once it drops lines.
constexpr int32_t kWindowCheckStep = 10000;

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::atomic<detail::LogClock> g_clock{&SystemSeconds};
std::atomic<void*> g_ready_marker{nullptr};

// Not locked as a whole: concurrent callers may pass the limit by a few lines.
bool ThrottleAdmits(LogThrottle& throttle, int64_t now) {
  const int32_t count = throttle.line_count.load(std::memory_order_relaxed);
  if (count == 0) throttle.window_start.store(now, std::memory_order_relaxed);
  if (count % kWindowCheckStep == 0 &&
      now - throttle.window_start.load(std::memory_order_relaxed) >= kWindowSeconds) {
    throttle.line_count.store(0, std::memory_order_relaxed);
    return true;
  }
  if (count >= kLinesPerWindow) return false;
  throttle.line_count.fetch_add(1, std::memory_order_relaxed);
  return true;
}

}  // namespace

namespace detail {

LogClock SetLogClock(LogClock clock) { return g_clock.exchange(clock ? clock : &SystemSeconds); }

std::atomic<void*>& LogReadyMarker() { return g_ready_marker; }

}  // namespace detail

bool LogEnabled(int32_t level) {
  return kesk::qlog::logger_is_enabled_for(static_cast<kesk::qlog::LogLevel>(level));
}

void WriteLog(LogThrottle& throttle, int32_t level, const char* file, int32_t line,
              const char* function, const char* module, std::string_view message) {
  if (!ThrottleAdmits(throttle, g_clock.load(std::memory_order_relaxed)())) return;
  if (g_ready_marker.load(std::memory_order_acquire) == nullptr) return;

  const std::string tag = std::string("QV_PAVOKE") + (module ? module : "");
  const std::string text(message);
  kesk::qlog::LogEntryInfo info{};
  info.level = level;
  info.tag = tag.c_str();
  info.filename = file;
  info.func_name = function;
  info.line = line;
  kesk::qlog::log_gettimeofday(&info.timeval, nullptr);
  info.pid = kesk::qlog::logger_pid();
  info.tid = kesk::qlog::logger_tid();
  info.maintid = kesk::qlog::logger_main_tid();
  kesk::qlog::logger_write(&info, text.c_str());
}

}  // namespace pavoke::app
