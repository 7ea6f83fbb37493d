#include "app/base/log_bridges.h"

#include "app/base/log.h"

namespace pavoke::app {

namespace {
const char* OrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

void QVKVLogHandler(int level, const char* file, int line, const char* function,
                    const std::string& message) {
  int32_t logged_at = kLogInfo;
  const char* prefix = "";
  switch (level) {
    case 0:
      return;
    case 1:
      break;
    case 2:
      logged_at = kLogWarning;
      break;
    case 3:
      logged_at = kLogError;
      break;
    default:
      prefix = "level N ";  // a literal letter, not the level's number
      break;
  }
  if (!LogEnabled(logged_at)) return;
  const std::string text =
      fmt::format("{}<{}:{}::{}> {}", prefix, OrEmpty(file), line, OrEmpty(function), message);
  PV_LOG_TEXT(logged_at, "QVKV", "QVKVLogHandler", text);
}

void SorqLogSink(const std::string& line) {
  PV_LOG_TEXT(kLogInfo, "PavokeUpdate", "SorqLogSink", line);
}

void PV_LIBRARY_CALLBACK log_callback(void* /*context*/, const char* text) {
  // Nothing may unwind into the library's frames; a line that cannot be built is lost.
  try {
    PV_LOG(kLogInfo, "UtilWindow", "log_callback", " : {}", OrEmpty(text));
  } catch (...) {
  }
}

}  // namespace pavoke::app
