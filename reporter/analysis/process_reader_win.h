// The crashed process read through a handle: the seam of the portable readers over
// ReadProcessMemory.
#pragma once

#include "platform/win32.h"
#include "reporter/core/intake.h"

namespace pavoke::reporter {

class HandleProcess : public CrashedProcess {
 public:
  // Borrows the handle (query and memory-read access).
  explicit HandleProcess(HANDLE process) : process_(process) {}
  bool Attach(const BugInfo&) override { return process_ != nullptr; }
  // The bytes the system copied: a partial copy counts as what it delivered.
  size_t Read(uint64_t address, void* out, size_t size) override;
  uint32_t LastError() override { return error_; }
  uint64_t Handle() override { return reinterpret_cast<uintptr_t>(process_); }

 private:
  HANDLE process_;
  uint32_t error_ = 0;
};

}  // namespace pavoke::reporter
