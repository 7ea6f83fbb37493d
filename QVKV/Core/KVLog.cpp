/*
 * Filters, formats and delivers log messages. kvLog drops those below the level before formatting,
 * then passes the text to the registered handler or prints it. Level and handler are atomics, so
 * they can be changed while other threads log.
 */
#include "QVKV/Core/KVLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace pavoke::qvkv {

namespace {

std::atomic<int> g_logLevel{KVLogInfo};
std::atomic<KVLogHandler> g_logHandler{nullptr};

const char* levelLetter(int level) {
  switch (level) {
    case KVLogDebug:
      return "D";
    case KVLogInfo:
      return "I";
    case KVLogWarning:
      return "W";
    case KVLogError:
      return "E";
    default:
      return "N";
  }
}

// For a/b\c.cpp this gives b\c.cpp, as the backslash counts only when there is no forward slash.
const char* baseName(const char* file) {
  // Forward slashes win: a path may hold both kinds.
  const char* slash = strrchr(file, '/');
  if (slash) return slash + 1;
  const char* backslash = strrchr(file, '\\');
  return backslash ? backslash + 1 : file;
}

}  // namespace

void setLogLevel(int level) { g_logLevel = level; }
void setLogHandler(KVLogHandler handler) { g_logHandler = handler; }
KVLogHandler logHandler() { return g_logHandler; }

void kvLog(int level, const char* file, const char* function, int line, const char* format, ...) {
  if (level < g_logLevel) return;
  const char* fileName = baseName(file);

  std::string message;
  char small[16];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  // vsnprintf returns the full length without the terminator, so 15 characters fit and 16 need a
  // second pass with restarted arguments.
  if (length >= static_cast<int>(sizeof(small))) {
    message.resize(static_cast<size_t>(length));
    va_start(args, format);
    // The extra byte is the string's own terminator.
    vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);
  } else if (length > 0) {
    message.assign(small, static_cast<size_t>(length));
  }

  // Loaded once, so a handler cleared meanwhile cannot be null at the call.
  if (KVLogHandler handler = g_logHandler) {
    handler(level, fileName, line, function, message);
  } else {
    printf("[%s] <%s:%d::%s> %s\n", levelLetter(level), fileName, line, function, message.c_str());
  }
}

}  // namespace pavoke::qvkv
