/*
 * Carries a log call from its printf-style arguments to the output. EngineLog formats the message
 * and passes it to the single sink, whose Write gives it to the callback if one is set and
 * otherwise stamps it with local time and thread for the debugger.
 */
#include "ui/UiLib/Core/engine_log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/win32.h"

namespace UiLib {

EngineLogSink* EngineLogSink::Get() {
  // First use is on the UI thread; never destroyed, so late lines at exit still have a sink.
  static EngineLogSink* sink = new EngineLogSink();
  return sink;
}

void EngineLogSink::Write(int level, const char* file, int line, const char* function,
                          const char* tag, const char* message) {
  // The callback replaces the debugger output and gets the bare message, without the time stamp.
  if (callback_ != nullptr) {
    callback_(level, file, line, function, tag, message);
    return;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  const EngineLogTime time{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                           now.wMinute, now.wSecond, now.wMilliseconds};
  OutputDebugStringA(FormatLine(time, GetCurrentThreadId(), level, tag, message).c_str());
}

void EngineLog(int level, const char* file, int line, const char* function, const char* tag,
               const char* format, ...) {
  char message[EngineLogSink::kMessageBytes] = {};
  va_list args;
  va_start(args, format);
  // Cuts longer messages to kMessageBytes - 1 characters and still terminates them.
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  EngineLogSink::Get()->Write(level, file, line, function, tag, message);
}

}  // namespace UiLib
