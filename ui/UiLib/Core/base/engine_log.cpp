/*
 * Turns a printf-style call into a bounded message and hands it to the one process-wide sink,
 * whose Write is platform-specific. The formatting helpers here touch no sink state.
 */
#include "ui/UiLib/Core/base/engine_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace UiLib {

EngineLogSink* EngineLogSink::Get() {
  // First use is on the UI thread; never destroyed, so late lines at exit still have a sink.
  static EngineLogSink* sink = new EngineLogSink();
  return sink;
}

char EngineLogSink::LevelLetter(int level) {
  static constexpr char kLetters[] = {'v', 'd', 'i', 'w', 'e'};
  // The second modulo keeps negative levels inside the table: -1 gives -1, then 4, hence 'e'; 7
  // gives 2, hence 'i'.
  return kLetters[((level % 5) + 5) % 5];
}

std::string EngineLogSink::FormatLine(const EngineLogTime& t, uint32_t thread_id, int level,
                                      const char* tag, const char* message) {
  std::vector<char> line(kLineBytes, '\0');
  const char letter[2] = {LevelLetter(level), '\0'};
  std::snprintf(line.data(), line.size(), "(%d-%d-%d:%d:%02d:%02d:%03d %05u)-%s/%s:%s\n", t.year,
                t.month, t.day, t.hour, t.minute, t.second, t.milliseconds, thread_id, letter,
                tag ? tag : "", message ? message : "");
  // Built up to the first zero, so the string has the text's length, not kLineBytes. A line that
  // was cut has lost its newline.
  return std::string(line.data());
}

void EngineLog(int level, const char* file, int line, const char* function, const char* tag,
               const char* format, ...) {
  char message[EngineLogSink::kMessageBytes] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  EngineLogSink::Get()->Write(level, file, line, function, tag, message);
}

}  // namespace UiLib
