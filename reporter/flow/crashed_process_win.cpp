#include "reporter/flow/crashed_process.h"

#include <iterator>

namespace pavoke::reporter {

WinCrashedProcess::~WinCrashedProcess() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool WinCrashedProcess::Attach(const BugInfo& info) {
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = nullptr;
  if (info.process != 0) {
    // A handle of another process (or -1, this very process) would have the reporter read,
    // dump and write the wrong process: it must name the process of the command line.
    const HANDLE given = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(info.process));
    // The pseudo-handles (-1 the process, -2 the thread, ... -6) mean the reporter itself
    // whatever id they come with: never a handle the crash client passed.
    const auto value = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(given));
    if (value < 0 && value >= -6) {
      last_error_ = ERROR_INVALID_HANDLE;
      return false;
    }
    const DWORD named = GetProcessId(given);
    if (named == 0 || named != info.process_id) {
      last_error_ = named == 0 ? GetLastError() : ERROR_INVALID_HANDLE;
      return false;
    }
    handle_ = given;
    return true;
  }
  handle_ = OpenProcess(PROCESS_ALL_ACCESS, FALSE, info.process_id);
  if (handle_ == nullptr) last_error_ = GetLastError();
  return handle_ != nullptr;
}

size_t WinCrashedProcess::Read(uint64_t address, void* out, size_t size) {
  if (handle_ == nullptr || size == 0) return 0;
  SIZE_T got = 0;
  if (!ReadProcessMemory(handle_, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)),
                         out, size, &got)) {
    last_error_ = GetLastError();
    // ERROR_PARTIAL_COPY reports how much came before the unreadable page.
    return last_error_ == ERROR_PARTIAL_COPY ? got : 0;
  }
  return got;
}

std::u16string WinCrashedProcess::ImagePath() const {
  WCHAR path[MAX_PATH * 4] = {};
  DWORD size = static_cast<DWORD>(std::size(path));
  if (handle_ == nullptr || !QueryFullProcessImageNameW(handle_, 0, path, &size)) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(path), size);
}

bool WinCrashedProcess::WriteWord(uint64_t address, uint64_t value) {
  const uintptr_t word = static_cast<uintptr_t>(value);
  SIZE_T written = 0;
  if (!WriteProcessMemory(handle_, reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &word,
                          sizeof(word), &written)) {
    last_error_ = GetLastError();
    return false;
  }
  return written == sizeof(word);
}

}  // namespace pavoke::reporter
