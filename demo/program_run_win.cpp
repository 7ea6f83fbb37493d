// Runs PavokeUpdate from its install folder the way a user session does: one instance, a
// second one that gives way, and the end through the hub window; or its crash on the test
// hooks' message, handed to the crash reporter.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/hub/crash_message.h"
#include "demo/commands.h"
#include "platform/win32.h"

namespace pavoke::demo {

namespace {

constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kSecondInstanceTimeoutMs = 10000;
// Shut-down waits for the log flush thread, which wakes every 5 s.
constexpr DWORD kExitTimeoutMs = 30000;
// The reporter releases the crashed program once its dumps are written and the server's
// acknowledgement came or its 10 s passed.
constexpr DWORD kCrashExitTimeoutMs = 180000;
constexpr DWORD kAccessViolation = 0xC0000005;

std::u16string ProgramFolder() {
  char16_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string folder(path, n);
  return folder.substr(0, folder.find_last_of(u'\\'));
}

// Owns the handles of a started process.
class Process {
 public:
  Process() = default;
  ~Process() {
    if (info_.hThread) CloseHandle(info_.hThread);
    if (info_.hProcess) CloseHandle(info_.hProcess);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The environment is this program's, which the road script filled.
  bool Start(const std::u16string& exe) {
    std::u16string cmd = u"\"" + exe + u"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    return CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &info_);
  }
  bool Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  // The full 32-bit exit code, or STILL_ACTIVE when the process did not end in time.
  DWORD WaitExit(DWORD timeout_ms) const {
    if (WaitForSingleObject(info_.hProcess, timeout_ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  void Terminate() const { TerminateProcess(info_.hProcess, 1); }
  DWORD pid() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
};

HWND FindHubWindow(DWORD pid) {
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, u"UtilWindow", nullptr))) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid) return w;
  }
  return nullptr;
}

HWND WaitForHubWindow(const Process& process, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  while (GetTickCount64() < end && process.Running()) {
    if (HWND hub = FindHubWindow(process.pid())) return hub;
    Sleep(50);
  }
  return nullptr;
}

void Print(const char* format, unsigned long long a = 0, unsigned long long b = 0) {
  std::printf(format, a, b);
  std::fflush(stdout);
}

uint64_t UnixMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return ticks / 10000 - 11644473600000ull;
}

// One "pong <unix ms> <microseconds>" line per answer of the hub's message loop to WM_NULL,
// for `duration_ms`, then "ping_done".
void PingHub(HWND hub, uint64_t duration_ms) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const ULONGLONG end = GetTickCount64() + duration_ms;
  while (GetTickCount64() < end) {
    LARGE_INTEGER t0;
    LARGE_INTEGER t1;
    DWORD_PTR result = 0;
    QueryPerformanceCounter(&t0);
    const bool answered = SendMessageTimeoutW(hub, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
    QueryPerformanceCounter(&t1);
    const uint64_t us =
        static_cast<uint64_t>((t1.QuadPart - t0.QuadPart) * 1000000 / frequency.QuadPart);
    Print(answered ? "pong\t%llu\t%llu\n" : "pong\t%llu\t%llu\tlost\n", UnixMs(), us);
    Sleep(5);
  }
  Print("ping_done\n");
}

// "about" and the about window's frame on the screen, and whether it is shown; "about\tnone"
// when the program has no about window ("about\tgone" once the program has ended).
void PrintAboutWindow(DWORD pid) {
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, u"AboutWindow", nullptr))) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner != pid) continue;
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("about\t%d\t%d\t%d\t%d\t%s\n", static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right), static_cast<int>(r.bottom),
                IsWindowVisible(w) ? "shown" : "hidden");
    std::fflush(stdout);
    return;
  }
  Print("about\tnone\n");
}

}  // namespace

int RunProgram() {
  const std::u16string exe = ProgramFolder() + u"\\PavokeUpdate.exe";
  Process first;
  if (!first.Start(exe)) {
    Print("start\tfailed\terror=%llu\n", GetLastError());
    return 1;
  }
  Print("start\tpid=%llu\n", first.pid());
  const HWND hub = WaitForHubWindow(first, kStartTimeoutMs);
  if (hub == nullptr) {
    Print("hub_window\tmissing\n");
    first.Terminate();
    return 1;
  }
  Print("hub_window\tok\n");

  int failures = 0;
  {
    Process second;
    const ULONGLONG t0 = GetTickCount64();
    if (second.Start(exe)) {
      const DWORD code = second.WaitExit(kSecondInstanceTimeoutMs);
      const bool ok = code == 0 && first.Running();
      Print("second_instance\texit=%llu\tms=%llu", code, GetTickCount64() - t0);
      Print(ok ? "\tok\n" : "\tfailed\n");
      failures += !ok;
      if (code == STILL_ACTIVE) second.Terminate();
    } else {
      Print("second_instance\tnot started\tfailed\n");
      ++failures;
    }
  }
  Print("ready\n");

  // The road script says when to end ("quit", or the end of its pipe); "ping <ms>" first
  // times the hub's answers for that long, "about" tells where the about window is.
  char line[64];
  while (std::fgets(line, sizeof(line), stdin) != nullptr) {
    unsigned long long ms = 0;
    if (std::strncmp(line, "about", 5) == 0) {
      if (first.Running()) {
        PrintAboutWindow(first.pid());
      } else {
        Print("about\tgone\n");
      }
      continue;
    }
    if (std::sscanf(line, "ping %llu", &ms) != 1) break;
    PingHub(hub, ms);
  }
  // The program may have ended by itself (event 6 after the about window closed).
  if (!first.Running()) {
    const DWORD code = first.WaitExit(0);
    Print("exit\tcode=%llu\tby itself", code);
    Print(code == 0 ? "\tok\n" : "\tfailed\n");
    return failures == 0 && code == 0 ? 0 : 1;
  }

  // Ended as a session ends it: WM_QUIT to its thread. (Its WM_DPICHANGED is the system's
  // alone; another process's copy is dropped.)
  PostThreadMessageW(GetWindowThreadProcessId(hub, nullptr), WM_QUIT, 0, 0);
  const DWORD code = first.WaitExit(kExitTimeoutMs);
  if (code == STILL_ACTIVE) {
    Print("exit\ttimed out\tfailed\n");
    first.Terminate();
    return 1;
  }
  Print("exit\tcode=%llu", code);
  Print(code == 0 ? "\tok\n" : "\tfailed\n");
  return failures == 0 && code == 0 ? 0 : 1;
}

int RunCrash() {
#if !PAVOKE_TEST_HOOKS
  Print("crash\tthis build has no test hooks\tfailed\n");
  return 1;
#else
  Process program;
  if (!program.Start(ProgramFolder() + u"\\PavokeUpdate.exe")) {
    Print("start\tfailed\terror=%llu\n", GetLastError());
    return 1;
  }
  Print("start\tpid=%llu\n", program.pid());
  const HWND hub = WaitForHubWindow(program, kStartTimeoutMs);
  if (hub == nullptr) {
    Print("hub_window\tmissing\n");
    program.Terminate();
    return 1;
  }
  Print("hub_window\tok\n");
  Print("ready\n");
  // Posted: the hub window answers nothing once its process crashed.
  if (!PostMessageW(hub, app::kMsgCrashForTest, 0, 0)) {
    Print("crash\tnot posted\terror=%llu\n", GetLastError());
    program.Terminate();
    return 1;
  }
  const DWORD code = program.WaitExit(kCrashExitTimeoutMs);
  if (code == STILL_ACTIVE) {
    Print("exit\ttimed out\tfailed\n");
    program.Terminate();
    return 1;
  }
  Print("exit\tcode=%llu", code);
  Print(code == kAccessViolation ? "\tok\n" : "\tfailed\n");
  return code == kAccessViolation ? 0 : 1;
#endif
}

}  // namespace pavoke::demo
