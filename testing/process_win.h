// Starting programs from tests under Wine, reading their full 32-bit exit codes (the shell
// sees only the low 8 bits).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pavoke::testing {

struct ProcessResult {
  bool started = false;
  bool timed_out = false;
  uint32_t exit_code = 0;
  uint32_t error = 0;  // GetLastError of a start that failed
};

// A started program; a program still running when the object goes is ended, and the
// handles are closed.
struct StartedProcess {
  StartedProcess() = default;
  ~StartedProcess();
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  void* process = nullptr;
  void* thread = nullptr;
  uint32_t pid = 0;
  uint32_t tid = 0;
};

// Starts `exe` (a Windows path) without waiting; false when it could not be started.
bool StartProgram(const std::u16string& exe, StartedProcess* started);

// The first window of process `pid` with the class (and the title, unless null) among the
// children of `parent` (null: the top-level windows; HWND_MESSAGE: the message-only ones).
// Tests run side by side, so a window found by name alone may be another process's.
void* FindProcessWindow(uint32_t pid, void* parent, const char16_t* window_class,
                        const char16_t* title = nullptr);

// The first top-level window of class `window_class` owned by process `pid`, once it
// exists; null when none appears within the time (stretched by PAVOKE_TEST_TIME_SCALE).
void* WaitForProcessWindow(uint32_t pid, const char16_t* window_class, uint32_t timeout_ms);

// Runs the command line (the program path quoted by the caller as needed) and waits up to
// timeout_ms; a program still running then is terminated and reported as timed out.
ProcessResult RunProcess(const std::u16string& command_line, uint32_t timeout_ms);

// Ends every process (but this one) whose program file lies under `folder` and that has not
// ended by itself within `grace_ms`, and waits for each to be gone; the program files of those
// ended. A test's folder owns what runs from it: TempDir ends them when it goes, so that a
// program left running (a stand-in the product started) never outlives its test and holds
// what the next test needs, and fails the test.
std::vector<std::string> EndProcessesRunningFrom(const std::filesystem::path& folder,
                                                 uint32_t grace_ms = 0);

// The CPU time (user and kernel) a thread of any process has used, read through a handle
// with THREAD_QUERY_LIMITED_INFORMATION; under Wine the system counts it in clock ticks.
std::chrono::nanoseconds ThreadCpuTimeOf(void* thread);

// Starts a stand-in server detached with its output going nowhere (a server holding the
// test's pipes would keep CTest waiting) and waits for the port it writes to <folder>/port;
// 0, and a test failure that says so, when it does not come up.
int StartPortServer(std::u16string command_line, const std::filesystem::path& folder);
// Asks the server in <folder> to stop and waits until it has closed its port (it removes
// <folder>/port then), so that the next test may listen on a fixed port; a test failure
// when it does not.
void StopPortServer(const std::filesystem::path& folder);

}  // namespace pavoke::testing
