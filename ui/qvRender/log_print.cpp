/*
 * Formats a printf-style message into a stack buffer, then hands it either to the installed sink,
 * with source position and tag, or as one timestamped line to the debugger output. The sink
 * pointer is the only state shared between calls.
 */
#include "ui/qvRender/log_print.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "ui/qvRender/detail/debug_output.h"

namespace qvr {

namespace {
std::atomic<LogSink*> g_sink{nullptr};
}

void SetLogSink(LogSink* sink) { g_sink = sink; }

namespace detail {

std::string FormatLogLine(const LogTime& t, uint32_t threadId, int level, const char* tag,
                          const char* message) {
  static constexpr char kLetters[] = {'v', 'd', 'i', 'w', 'e'};
  // Adding 5 keeps negative levels in range: -1 gives (-1 + 5) % 5 = 4, so 'e'.
  const char letter[2] = {kLetters[((level % 5) + 5) % 5], '\0'};
  std::vector<char> line(5096, '\0');
  std::snprintf(line.data(), line.size(), "(%d-%d-%d:%d:%02d:%02d:%03d %05u)-%s/%s:%s\n", t.year,
                t.month, t.day, t.hour, t.minute, t.second, t.milliseconds, threadId, letter,
                tag ? tag : "", message ? message : "");
  return std::string(line.data());
}

}  // namespace detail

void LogPrint(int level, const char* sourceFile, unsigned line, const char* function,
              const char* tag, const char* format, ...) {
  char message[4096] = {};
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
  }
  // Loaded once, so the test and the call use the same pointer; the sink must outlive calls still
  // using it.
  if (LogSink* sink = g_sink.load()) {
    sink->write(level, sourceFile, line, function, tag, message);
    return;
  }
  detail::LogTime now;
  uint32_t tid = 0;
  detail::LogNow(&now, &tid);
  detail::DebugOutput(detail::FormatLogLine(now, tid, level, tag, message));
}

}  // namespace qvr
