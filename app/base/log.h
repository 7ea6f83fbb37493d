// The companion's logging statement. Every source file logs through PV_LOG, which checks the
// level first, formats "{}" placeholders only when the level is enabled, and hands the line
// with its module tag to WriteLog. Each source file has its own throttle.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace pavoke::app {

enum LogLevel : int32_t {
  kLogVerbose = 0,
  kLogDebug = 1,
  kLogInfo = 2,
  kLogWarning = 3,
  kLogError = 4,
  kLogFatal = 5,
};

// Lines written by one source file in the current window (at most 2,000,000 a day).
struct LogThrottle {
  std::atomic<int32_t> line_count{0};
  std::atomic<int64_t> window_start{0};
};

bool LogEnabled(int32_t level);

// Writes one finished message; `module` is appended to the tag "QV_PAVOKE".
void WriteLog(LogThrottle& throttle, int32_t level, const char* file, int32_t line,
              const char* function, const char* module, std::string_view message);

// The same for a ready text from other code: it is never used as a format string.
inline void WriteLogText(LogThrottle& throttle, int32_t level, const char* file, int32_t line,
                         const char* function, const char* module, std::string_view text) {
  WriteLog(throttle, level, file, line, function, module, text);
}

}  // namespace pavoke::app

namespace {
// One throttle per source file that includes this header.
[[maybe_unused]] ::pavoke::app::LogThrottle pv_file_log_throttle;
}  // namespace

// PV_LOG(level, "Module", "Class::function", "format {}", args...)
#define PV_LOG(level, module, function, ...)                                                 \
  do {                                                                                       \
    if (::pavoke::app::LogEnabled(level)) {                                                  \
      ::pavoke::app::WriteLog(pv_file_log_throttle, (level), __FILE__, __LINE__, (function), \
                              (module), ::fmt::format(__VA_ARGS__));                         \
    }                                                                                        \
  } while (0)

// PV_LOG_TEXT(level, "Module", "Class::function", text): a ready text, logged as it stands.
#define PV_LOG_TEXT(level, module, function, text)                                               \
  do {                                                                                           \
    if (::pavoke::app::LogEnabled(level)) {                                                      \
      ::pavoke::app::WriteLogText(pv_file_log_throttle, (level), __FILE__, __LINE__, (function), \
                                  (module), (text));                                             \
    }                                                                                            \
  } while (0)
