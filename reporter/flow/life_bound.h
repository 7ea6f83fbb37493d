// The bound on the reporter's life after the crashed process is released: whatever the report
// road still waits for (a server, a package, a thread), the process ends when it has run out.
// Windows only.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace pavoke::reporter {

// Ends the process with the code: the log written out, then TerminateProcess.
void EndReporterProcess(int exit_code);

class LifeBound {
 public:
  using EndFn = void (*)(int exit_code);

  LifeBound() = default;
  // Disarms the bound: a flow that ended in time is not ended.
  ~LifeBound();
  LifeBound(const LifeBound&) = delete;
  LifeBound& operator=(const LifeBound&) = delete;

  // Starts counting: after `limit_ms` a log line, then `end(exit_code)` on the bound's own
  // thread. A second call while armed does nothing.
  void Arm(uint32_t limit_ms, EndFn end, int exit_code);

 private:
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
  uint32_t limit_ms_ = 0;
  EndFn end_ = nullptr;
  int exit_code_ = 0;

  static DWORD WINAPI Watch(void* self);
};

}  // namespace pavoke::reporter
