#include "tools/qvkv_trial/trial_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace qvkv_trial {

WriterProcess::WriterProcess(const std::vector<std::string>& args, const std::string& outputPath) {
#ifdef PAVOKE_WINELIB
  std::vector<std::string> all{"wine", QVKV_TRIAL_MODULE};
#else
  std::vector<std::string> all{QVKV_TRIAL_PROGRAM};
#endif
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Wine blocks and handles signals of its own; the child starts with the defaults.
  sigset_t none;
  sigemptyset(&none);
  sigset_t all_signals;
  sigfillset(&all_signals);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all_signals);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ) == 0) m_pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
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
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (r < 0) {
      m_pid = -1;
      m_status = 255;
      break;
    }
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
