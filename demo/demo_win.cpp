// Runs PavokeUpdate from its install folder the way a user session does and prints what
// happened: the single-instance rule and the orderly end of the program.
#include <cstdio>
#include <string>

#include "platform/win32.h"

namespace {

std::u16string ProgramFolder() {
  char16_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(path), MAX_PATH);
  std::u16string folder(path, n);
  return folder.substr(0, folder.find_last_of(u'\\'));
}

bool Start(const std::u16string& exe, PROCESS_INFORMATION* pi) {
  std::u16string cmd = u"\"" + exe + u"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  return CreateProcessW(nullptr, reinterpret_cast<LPWSTR>(cmd.data()), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &si, pi);
}

bool WaitForDispatchWindow(DWORD pid, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  while (GetTickCount64() < end) {
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, reinterpret_cast<LPCWSTR>(u"PavokeEventDispatchWnd"),
                              nullptr))) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if (owner == pid) return true;
    }
    Sleep(50);
  }
  return false;
}

DWORD WaitExit(HANDLE process, DWORD timeout_ms) {
  if (WaitForSingleObject(process, timeout_ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

}  // namespace

extern "C" int wmain(int, char16_t**) {
  const std::u16string exe = ProgramFolder() + u"\\PavokeUpdate.exe";
  int failures = 0;

  PROCESS_INFORMATION first{};
  if (!Start(exe, &first)) {
    std::printf("FAIL could not start PavokeUpdate.exe (error %u)\n", static_cast<unsigned>(GetLastError()));
    return 1;
  }
  const bool up = WaitForDispatchWindow(first.dwProcessId, 20000);
  std::printf("%s PavokeUpdate started (pid %u), event hub window up\n", up ? "ok  " : "FAIL",
              static_cast<unsigned>(first.dwProcessId));
  failures += !up;

  PROCESS_INFORMATION second{};
  const ULONGLONG t0 = GetTickCount64();
  if (Start(exe, &second)) {
    const DWORD code = WaitExit(second.hProcess, 10000);
    const ULONGLONG ms = GetTickCount64() - t0;
    const bool ok = code == 0 && WaitForSingleObject(first.hProcess, 0) == WAIT_TIMEOUT;
    std::printf("%s second instance exited with %u after %llu ms; the first still runs\n",
                ok ? "ok  " : "FAIL", static_cast<unsigned>(code),
                static_cast<unsigned long long>(ms));
    failures += !ok;
    CloseHandle(second.hThread);
    CloseHandle(second.hProcess);
  }

  PostThreadMessageW(first.dwThreadId, WM_QUIT, 0, 0);
  const DWORD code = WaitExit(first.hProcess, 20000);
  std::printf("%s WM_QUIT ended the first instance with exit code %u\n",
              code == 0 ? "ok  " : "FAIL", static_cast<unsigned>(code));
  failures += code != 0;
  CloseHandle(first.hThread);
  CloseHandle(first.hProcess);

  std::printf("%s\n", failures ? "demo FAILED" : "demo passed");
  return failures ? 1 : 0;
}
