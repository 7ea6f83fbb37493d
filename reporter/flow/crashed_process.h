// The crashed process reached through its handle: the intake's reads, and the one write the
// reporter makes into it (the TEB's stack bounds after a stack overflow). Windows only.
#pragma once

#include <cstdint>
#include <string>

#include "reporter/core/intake.h"
#include "reporter/logger/windows_text.h"

namespace pavoke::reporter {

class WinCrashedProcess : public CrashedProcess {
 public:
  WinCrashedProcess() = default;
  ~WinCrashedProcess() override;
  WinCrashedProcess(const WinCrashedProcess&) = delete;
  WinCrashedProcess& operator=(const WinCrashedProcess&) = delete;

  // The inherited handle of the command line, taken only when it names the command line's
  // process id (not used, nor closed, otherwise), or the process opened by its id with all
  // access.
  bool Attach(const BugInfo& info) override;
  // A partial read delivers what was readable.
  size_t Read(uint64_t address, void* out, size_t size) override;
  uint32_t LastError() override { return last_error_; }
  uint64_t Handle() override { return reinterpret_cast<uintptr_t>(handle_); }

  // The full path of the process's image as the system knows it (empty when it cannot be
  // asked): what the block says of the program is the crashed process's own claim.
  std::u16string ImagePath() const;

  // Writes a pointer-sized word; false when it was not written whole.
  bool WriteWord(uint64_t address, uint64_t value);
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
  uint32_t last_error_ = 0;
};

}  // namespace pavoke::reporter
