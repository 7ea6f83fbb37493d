#include <cstdio>

#include "ui/UiLib/Core/base/engine_log.h"

namespace UiLib {

// Natively there is no debugger output: the lines go to the error stream.
void EngineLogSink::Write(int level, const char* file, int line, const char* function,
                          const char* tag, const char* message) {
  if (callback_ != nullptr) {
    callback_(level, file, line, function, tag, message);
    return;
  }
  std::fprintf(stderr, "%c/%s:%s\n", LevelLetter(level), tag ? tag : "", message ? message : "");
}

}  // namespace UiLib
