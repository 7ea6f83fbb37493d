/*
 * Turns a failed check into a Fatal log line: both reporters build the text in a fixed stack
 * buffer, cutting what does not fit, and WriteAssertLine adds the time and the process and thread
 * ids before passing it to logger_write.
 */
#include "log/comm/assert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "log/qlog.h"

namespace kesk::comm {
namespace {

constexpr size_t kAssertTextSize = 4096;

void WriteAssertLine(const char* file, int line, const char* function, const char* text) {
  qlog::LogEntryInfo info{};
  info.level = qlog::Fatal;
  info.tag = "kesk::comm";
  info.filename = file;
  info.func_name = function;
  info.line = line;
  qlog::log_gettimeofday(&info.timeval, nullptr);
  info.pid = qlog::logger_pid();
  info.tid = qlog::logger_tid();
  info.maintid = qlog::logger_main_tid();
  qlog::logger_write(&info, text);
}

}  // namespace

void assert_fail(const char* file, int line, const char* function, const char* expression) {
  char text[kAssertTextSize];
  if (snprintf(text, sizeof(text), "[ASSERT(%s)]", expression) < 0) {
    snprintf(text, sizeof(text), "[ASSERT] FAILED!!!");
  }
  WriteAssertLine(file, line, function, text);
}

void assert_fail_format(const char* file, int line, const char* function, const char* expression,
                        const char* format, ...) {
  char text[kAssertTextSize];
  int used = snprintf(text, sizeof(text), "[ASSERT(%s)]", expression);
  if (used < 0) {
    used = snprintf(text, sizeof(text), "[ASSERT] FAILED!!!");
  }
  // snprintf reports the uncut length, so the offset is limited to the last byte of the array. A
  // prefix of 20 characters leaves 4076 bytes for the message; one of 5000 is limited to 4095 and
  // leaves just the byte for the terminator.
  const size_t offset = used < 0 ? 0 : std::min(static_cast<size_t>(used), sizeof(text) - 1);
  va_list args;
  va_start(args, format);
  const int message = vsnprintf(text + offset, sizeof(text) - offset, format, args);
  va_end(args);
  if (message < 0) {
    snprintf(text + offset, sizeof(text) - offset, "[ASSERT2] FAILED!!!");
  }
  WriteAssertLine(file, line, function, text);
}

}  // namespace kesk::comm
