/*
 * Turns a log record into one line of text, with its level shown as a letter.
 */
#include "ui/UiLib/Core/engine_log.h"

#include <cstdio>
#include <vector>

namespace UiLib {

char EngineLogSink::LevelLetter(int level) {
  static constexpr char kLetters[] = {'v', 'd', 'i', 'w', 'e'};
  // Wraps out-of-range levels, negative ones included: 7 gives 'i' and -1 gives 'e'.
  return kLetters[((level % 5) + 5) % 5];
}

std::string EngineLogSink::FormatLine(const EngineLogTime& t, uint32_t thread_id, int level,
                                      const char* tag, const char* message) {
  std::vector<char> line(kLineBytes, '\0');
  const char letter[2] = {LevelLetter(level), '\0'};
  // Text beyond the buffer is cut off, the closing newline with it.
  std::snprintf(line.data(), line.size(), "(%d-%d-%d:%d:%02d:%02d:%03d %05u)-%s/%s:%s\n", t.year,
                t.month, t.day, t.hour, t.minute, t.second, t.milliseconds, thread_id, letter,
                tag ? tag : "", message ? message : "");
  return std::string(line.data());
}

}  // namespace UiLib
