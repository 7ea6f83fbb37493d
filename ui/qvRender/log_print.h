// The drawing layer's printf-style log call. Lines go to a replacement sink when one is
// installed, otherwise to the debugger output in the engine log's line format.
#pragma once

#include <cstdint>
#include <string>

namespace qvr {

class LogSink {
 public:
  virtual void write(int level, const char* sourceFile, unsigned line, const char* function,
                     const char* tag, const char* message) = 0;

 protected:
  ~LogSink() = default;
};

// The sink holder: empty unless a sink is installed (nothing in the program installs one).
void SetLogSink(LogSink* sink);

void LogPrint(int level, const char* sourceFile, unsigned line, const char* function,
              const char* tag, const char* format, ...) __attribute__((format(printf, 6, 7)));

namespace detail {

struct LogTime {
  int year, month, day, hour, minute, second, milliseconds;
};
// "(y-m-d:h:mm:ss:mmm ttttt)-L/tag:message\n" in at most 5,095 bytes; the letter is that
// of the level modulo 5 (v, d, i, w, e).
std::string FormatLogLine(const LogTime& time, uint32_t threadId, int level, const char* tag,
                          const char* message);
// Local time and the calling thread's id.
void LogNow(LogTime* time, uint32_t* threadId);

}  // namespace detail

}  // namespace qvr
