#include "testing/process_win.h"

#include "platform/win32.h"

namespace pavoke::testing {

ProcessResult RunProcess(const std::u16string& command_line, uint32_t timeout_ms) {
  ProcessResult result;
  std::u16string cmd = command_line;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return result;
  }
  result.started = true;
  if (WaitForSingleObject(pi.hProcess, timeout_ms) != WAIT_OBJECT_0) {
    result.timed_out = true;
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  result.exit_code = code;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

StartedProcess::~StartedProcess() {
  if (thread) CloseHandle(thread);
  if (process) CloseHandle(process);
}

bool StartProgram(const std::u16string& exe, StartedProcess* started) {
  std::u16string cmd = u"\"" + exe + u"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return false;
  }
  started->process = pi.hProcess;
  started->thread = pi.hThread;
  started->pid = pi.dwProcessId;
  started->tid = pi.dwThreadId;
  return true;
}

void* WaitForProcessWindow(uint32_t pid, const char16_t* window_class, uint32_t timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  do {
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, window_class, nullptr))) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if (owner == pid) return w;
    }
    Sleep(50);
  } while (GetTickCount64() < end);
  return nullptr;
}

}  // namespace pavoke::testing
