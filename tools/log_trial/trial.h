// The logger's crash trial: a writer that logs numbered lines and may end itself at one step
// of a block's way into the file, and a driver that starts writers, kills them at random
// moments, and checks that the log files hold every confirmed line once and in order.
#pragma once

#include <string>
#include <vector>

namespace pavoke::log_trial {

// log_trial write <logdir> <progress file> <mode> <compress> <trial> <lines>
//                 [<step> <n> [torn] | full | full-kill]
// Ends with 0 when every line is written, or kWriterRefused for its arguments or progress file.
int RunWriter(const std::vector<std::string>& args);
constexpr int kWriterRefused = 3;
// The lines a full-buffer writer logs after its logger's writer thread is let go.
constexpr int kFullTail = 200;

// log_trial run [--wine] <writer module> <mode> <compress> <random kills>
int RunTrials(const std::vector<std::string>& args);

// log_trial fulldisk <logdir> <filler file> <mode> <compress>
int RunFullDisk(const std::vector<std::string>& args);

// A child program started with posix_spawn, so it can be killed with SIGKILL (under Wine as
// well: the Wine process of a Windows program is an ordinary Unix process).
class Child {
 public:
  ~Child();
  bool Start(const std::vector<std::string>& argv);
  // True when the child was still running and is now killed.
  bool Kill();
  // Waits for the end; the exit code, or -1 when a signal ended it or it outran timeout_ms
  // (then it is killed).
  int Wait(int timeout_ms);

 private:
  int pid_ = -1;
};

// Ends the calling process at once, as a crash does: nothing of it runs any more.
[[noreturn]] void KillSelf();

}  // namespace pavoke::log_trial
