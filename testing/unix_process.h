// Linux helper programs (a loopback test server, the curl command line) started by tests and
// benchmarks, in the native build and under Wine alike: a Winelib module links the C library,
// and posix_spawn execs at once, so no Win32 code runs in the child.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pavoke::testing {

class UnixProcess {
 public:
  UnixProcess() = default;
  // Stops a program that is still running.
  ~UnixProcess();
  UnixProcess(const UnixProcess&) = delete;
  UnixProcess& operator=(const UnixProcess&) = delete;

  // Starts argv[0], looked up on PATH, with the other items as its arguments; standard output
  // goes to `stdout_path` when it is not empty. False when the program cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::string& stdout_path = "");
  // Waits up to timeout_ms for the program to end; its exit code, or -1 when it was killed
  // by a signal or is still running (then it keeps running).
  int Wait(uint32_t timeout_ms);
  // Ends the program: SIGTERM, then SIGKILL when it has not ended within a second.
  void Stop();
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Starts argv[0], looked up on PATH, with the signal mask and dispositions at their defaults
// (Wine blocks and handles signals of its own), standard input from /dev/null and standard
// output to `stdout_path` when it is not empty. The child's process id, or -1.
pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& stdout_path);

// Waits up to timeout_ms for a file to appear; false when it did not.
bool WaitForFile(const std::string& path, uint32_t timeout_ms);

}  // namespace pavoke::testing
