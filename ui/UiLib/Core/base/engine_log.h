// The engine's diagnostic lines: printf-style, sent to the debugger output of the process.
// Separate from the application's file logger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace UiLib {

// (level, source file, line, function, tag, message)
using EngineLogCallback = void (*)(int, const char*, int, const char*, const char*, const char*);

struct EngineLogTime {
  int year, month, day, hour, minute, second, milliseconds;
};

class EngineLogSink {
 public:
  static constexpr size_t kMessageBytes = 4096;
  static constexpr size_t kLineBytes = 5096;

  // The process's sink, created on first use and never destroyed.
  static EngineLogSink* Get();

  // With a callback the line goes there; otherwise it is formatted and sent to the
  // debugger output.
  void Write(int level, const char* file, int line, const char* function, const char* tag,
             const char* message);
  void SetCallback(EngineLogCallback callback) { callback_ = callback; }

  // "(y-m-d:h:mm:ss:mmm ttttt)-L/tag:message\n", cut to kLineBytes - 1 bytes.
  static std::string FormatLine(const EngineLogTime& time, uint32_t thread_id, int level,
                                const char* tag, const char* message);
  // The letter of the level modulo 5: v, d, i, w, e.
  static char LevelLetter(int level);

 private:
  EngineLogCallback callback_ = nullptr;
};

// Formats into kMessageBytes (a longer message is cut) and writes through the sink.
void EngineLog(int level, const char* file, int line, const char* function, const char* tag,
               const char* format, ...) __attribute__((format(printf, 6, 7)));

}  // namespace UiLib
