// The steps by which a block reaches a log file, with a hook a crash trial sets to end the
// process at exactly one of them. Without a hook (always, outside the trials) nothing runs.
#pragma once

#include <cstddef>
#include <string>

namespace kesk::qlog {

enum class WriteStep {
  kTaken,          // a finished block copied into the flight area, still in the window too
  kWindowCleared,  // the window emptied; the block is only in the flight area
  kBeforeWrite,    // a block about to be appended to `path`
  kWritten,        // the block is in the file, its flight copy not yet released
  kFlightDone,     // the flight copy released
  kAppendStored,   // a line's bytes stored in the window, the header not yet counting them
};

// `path`, `data` and `len` describe the block at kBeforeWrite and kWritten; else empty.
using WriteStepHook = void (*)(WriteStep step, const std::string& path, const void* data,
                               size_t len);

void SetWriteStepHook(WriteStepHook hook);
void RunWriteStepHook(WriteStep step, const std::string& path = {}, const void* data = nullptr,
                      size_t len = 0);

}  // namespace kesk::qlog
