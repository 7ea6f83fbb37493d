/*
 * Runs a child process and polls for its end, so that a caller's timeout can be kept. wait()
 * clears the pid once the child is reaped, after which kill() does nothing and wait() returns the
 * stored status.
 */
#include "tools/qvkv_trial/trial_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include "testing/unix_process.h"

namespace qvkv_trial {

WriterProcess::WriterProcess(const std::vector<std::string>& args, const std::string& outputPath) {
#ifdef PAVOKE_WINELIB
  std::vector<std::string> all{"wine", QVKV_TRIAL_MODULE};
#else
  std::vector<std::string> all{QVKV_TRIAL_PROGRAM};
#endif
  all.insert(all.end(), args.begin(), args.end());
  m_pid = pavoke::testing::SpawnProgram(all, outputPath);
}

WriterProcess::~WriterProcess() {
  if (m_pid > 0) {
    kill();
    wait(10000);
  }
}

void WriterProcess::kill() {
  if (m_pid > 0) ::kill(m_pid, SIGKILL);
}

int WriterProcess::wait(uint32_t timeoutMs) {
  for (uint32_t waited = 0; m_pid > 0; waited += 1) {
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
      m_pid = -1;
      // Death by SIGKILL, signal 9, is reported as 137.
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (r < 0) {
      m_pid = -1;
      m_status = 255;
      break;
    }
    // Tested after waitpid, so a timeout of 0 still polls once; the pid stays set for a later
    // wait.
    if (waited >= timeoutMs) return -1;
    sleepMs(1);
  }
  return m_status;
}

void sleepMs(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace qvkv_trial
