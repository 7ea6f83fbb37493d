/*
 * Delivers a line to the callback if one is set, otherwise stamps it with local time and thread id
 * for the debugger.
 */
#include "ui/UiLib/Core/base/engine_log.h"

#include "platform/win32.h"

namespace UiLib {

void EngineLogSink::Write(int level, const char* file, int line, const char* function,
                          const char* tag, const char* message) {
  if (callback_ != nullptr) {
    callback_(level, file, line, function, tag, message);
    return;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Copied member by member because SYSTEMTIME has a day of the week between month and day.
  const EngineLogTime time{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                           now.wMinute, now.wSecond, now.wMilliseconds};
  OutputDebugStringA(FormatLine(time, GetCurrentThreadId(), level, tag, message).c_str());
}

}  // namespace UiLib
