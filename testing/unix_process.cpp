/*
 * Starts, waits for and stops one child process through POSIX calls. A positive pid_ means a child
 * not yet reaped: Start sets it, Wait clears it on reaping, and Stop uses it to decide whether a
 * signal may be sent. Waiting polls with short sleeps, so timeouts count sleep time, not a clock.
 */
#include "testing/unix_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace pavoke::testing {

namespace {

void SleepMs(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace

UnixProcess::~UnixProcess() { Stop(); }

pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& stdout_path) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the spawn call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Wine blocks and handles signals of its own; the child starts with the defaults.
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Without these flags the mask and default set above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // With an empty path the child inherits this process's standard output.
  if (!stdout_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

bool UnixProcess::Start(const std::vector<std::string>& argv, const std::string& stdout_path) {
  // A child that has ended but was not reaped also blocks a new start; Wait or Stop must come
  // first.
  if (pid_ > 0) return false;
  const pid_t pid = SpawnProgram(argv, stdout_path);
  if (pid <= 0) return false;
  pid_ = pid;
  return true;
}

int UnixProcess::Wait(uint32_t timeout_ms) {
  if (pid_ <= 0) return -1;
  // A timeout of 12 checks at 0, 5, 10 and 15 ms; a timeout of 0 checks once.
  for (uint32_t waited = 0;; waited += 5) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // Death by a signal gives -1, as a timeout does, but here pid_ is cleared.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (r < 0) {  // already reaped
      pid_ = -1;
      return -1;
    }
    if (waited >= timeout_ms) return -1;
    SleepMs(5);
  }
}

void UnixProcess::Stop() {
  if (pid_ <= 0) return;
  // A process already reaped is not signalled: its id may belong to another process by now.
  int status = 0;
  // Zero means still running; anything else means reaped just now or no longer our child.
  if (waitpid(pid_, &status, WNOHANG) != 0) {
    pid_ = -1;
    return;
  }
  kill(pid_, SIGTERM);
  const pid_t pid = pid_;
  Wait(1000);
  // pid_ is still set only if the wait timed out, so SIGKILL cannot reach a reused id.
  if (pid_ > 0) {
    kill(pid, SIGKILL);
    Wait(5000);
  }
  pid_ = -1;
}

// Only existence is checked: the file may still be empty or partly written.
bool WaitForFile(const std::string& path, uint32_t timeout_ms) {
  for (uint32_t waited = 0;; waited += 10) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return true;
    if (waited >= timeout_ms) return false;
    SleepMs(10);
  }
}

}  // namespace pavoke::testing
