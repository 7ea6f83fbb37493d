/*
 * Starts, finds, waits for and ends other processes through Win32 handles. RunProcess covers a
 * whole run in one call, while StartProgram fills a StartedProcess whose destructor ends the
 * program. The window searches filter by process id, and EndProcessesRunningFrom picks processes
 * by the path of their program file. The port server is not kept by a handle: starting and
 * stopping it go through the files `port` and `stop` in its folder.
 */
#include "testing/process_win.h"

#include <cstdio>
#include <fstream>

// Google Test before the Windows headers, whose macros (StrDup) it cannot take.
#include "testing/wait.h"

#include "platform/win32.h"
#include "testing/test_support.h"

namespace pavoke::testing {

ProcessResult RunProcess(const std::u16string& command_line, uint32_t timeout_ms) {
  ProcessResult result;
  // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
  std::u16string cmd = command_line;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    result.error = GetLastError();
    return result;
  }
  result.started = true;
  if (WaitForSingleObject(pi.hProcess, timeout_ms) != WAIT_OBJECT_0) {
    result.timed_out = true;
    TerminateProcess(pi.hProcess, 1);
    // Termination is asynchronous. Without this wait the exit code read below could still be
    // STILL_ACTIVE (259) instead of the 1 passed to TerminateProcess.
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
  if (process) {
    // The test that started it ends it: a program left running (after a failed assertion)
    // would hold its instance mutex or pipe against the next test.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT && TerminateProcess(process, 1)) {
      WaitForSingleObject(process, 10000);
    }
    CloseHandle(process);
  }
}

bool StartProgram(const std::u16string& exe, StartedProcess* started) {
  // The quotes keep a path with spaces together as the program name, since no separate application
  // name is passed.
  std::u16string cmd = u"\"" + exe + u"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "CreateProcessW failed: error %lu\n", GetLastError());
    return false;
  }
  // The caller's object owns both handles from here on. It must hold none before the call, because
  // they are overwritten without being closed.
  started->process = pi.hProcess;
  started->thread = pi.hThread;
  started->pid = pi.dwProcessId;
  started->tid = pi.dwThreadId;
  return true;
}

void* FindProcessWindow(uint32_t pid, void* parent, const char16_t* window_class,
                        const char16_t* title) {
  HWND w = nullptr;
  // Passing the previous match back as the starting point makes the search go on behind it, so
  // windows of the same class that belong to other processes are stepped over.
  while ((w = FindWindowExW(static_cast<HWND>(parent), w, window_class, title))) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid) return w;
  }
  return nullptr;
}

void* WaitForProcessWindow(uint32_t pid, const char16_t* window_class, uint32_t timeout_ms) {
  void* window = nullptr;
  WaitFor("the window", std::chrono::milliseconds(timeout_ms), [&] {
    window = FindProcessWindow(pid, nullptr, window_class);
    return window != nullptr;
  });
  return window;
}

std::vector<std::string> EndProcessesRunningFrom(const std::filesystem::path& folder,
                                                 uint32_t grace_ms) {
  std::vector<std::string> ended;
  std::u16string prefix = WinPath(folder);
  if (prefix.empty()) return ended;
  if (prefix.back() != u'\\') prefix += u'\\';
  // Both sides are turned to upper case, because paths that differ only in case name the same
  // file.
  CharUpperBuffW(prefix.data(), static_cast<DWORD>(prefix.size()));
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ended;
  std::vector<std::pair<HANDLE, std::string>> found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                    entry.th32ProcessID);
    // Processes that may not be opened with these rights are passed over.
    if (process == nullptr) continue;
    char16_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    // On success `size` has changed from the buffer's capacity to the path's length without its
    // terminator. Checking it against the prefix keeps the comparison below inside the path.
    if (QueryFullProcessImageNameW(process, 0, image, &size) && size >= prefix.size()) {
      // A UTF-16 unit needs at most three bytes in UTF-8, hence three times the size of `image`.
      // The name is taken before the upper-casing so that the report shows the path as it is.
      char name[MAX_PATH * 6] = {};
      WideCharToMultiByte(CP_UTF8, 0, image, static_cast<int>(size), name, sizeof(name) - 1,
                          nullptr, nullptr);
      CharUpperBuffW(image, size);
      if (std::u16string_view(image, prefix.size()) == prefix) {
        // The handle moves into `found` and is closed in the last loop, so `continue` skips the
        // close below. While it is open the process id cannot be given to another process.
        found.emplace_back(process, name);
        continue;
      }
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  // A program on its way out (a reporter that has just let its crashed program go) is not left
  // running: each gets what is left of the grace to end by itself.
  const ULONGLONG until = GetTickCount64() + grace_ms;
  for (auto& [process, name] : found) {
    const ULONGLONG now = GetTickCount64();
    // The grace is shared, not granted anew: with 1000 ms, a first process that takes 700 ms
    // leaves 300 ms for the second. Once it is used up the wait is 0 and merely tests whether the
    // process has ended.
    const DWORD left = now < until ? static_cast<DWORD>(until - now) : 0;
    // A process that ends by itself in time, or that cannot be terminated, is not added to the
    // list.
    if (WaitForSingleObject(process, left) != WAIT_OBJECT_0 && TerminateProcess(process, 1)) {
      WaitForSingleObject(process, 10000);
      ended.push_back(name);
    }
    CloseHandle(process);
  }
  return ended;
}

std::chrono::nanoseconds ThreadCpuTimeOf(void* thread) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return {};
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  // FILETIME counts in units of 100 ns: 156250 ticks are 15.625 ms.
  return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
}

int StartPortServer(std::u16string command_line, const std::filesystem::path& folder) {
  // The TRUE makes the NUL handle inheritable. The child can use it as its standard handles only
  // because of that and because CreateProcessW is told to inherit.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE null_device =
      CreateFileW(u"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
  PROCESS_INFORMATION process{};
  const BOOL created = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  // Read before CloseHandle, which may replace the thread's last error.
  const DWORD error = created ? 0 : GetLastError();
  if (null_device != INVALID_HANDLE_VALUE) CloseHandle(null_device);
  if (!created) {
    std::fprintf(stderr, "CreateProcessW of the stand-in server failed: error %lu\n", error);
    return 0;
  }
  // Closing the handles does not end the server; it runs on until StopPortServer asks it to stop.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Start-up of the interpreter, not a timed test: a loaded machine may take a while.
  int port = 0;
  const ::testing::AssertionResult up =
      WaitFor("the stand-in server's port", std::chrono::seconds(30), [&] {
        std::ifstream in(folder / "port");
        // A file that is missing or still empty fails the read, which leaves the port at 0 and the
        // wait going on.
        if (!(in >> port)) port = 0;
        return port != 0;
      });
  if (!up) ADD_FAILURE() << up.message() << " in " << (folder / "port");
  return port;
}

void StopPortServer(const std::filesystem::path& folder) {
  // The temporary stream is closed at the end of this statement, so the request is on disk before
  // the wait begins.
  std::ofstream(folder / "stop") << "stop";
  const ::testing::AssertionResult closed =
      WaitFor("the stand-in server to close its port", std::chrono::seconds(10), [&] {
        std::error_code error;
        // A failed query also makes exists() return false, so the error is checked too; otherwise
        // it would pass for a closed port.
        return !std::filesystem::exists(folder / "port", error) && !error;
      });
  if (!closed) ADD_FAILURE() << closed.message() << " in " << folder;
}

}  // namespace pavoke::testing
