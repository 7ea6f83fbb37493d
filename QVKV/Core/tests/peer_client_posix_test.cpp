/*
 * Runs the peer program as a child through posix_spawn and polls waitpid for its exit code;
 * m_process holds the pid until the child is reaped and 0 afterwards.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "QVKV/Core/tests/peer_client.h"
#include "testing/wait.h"

extern char** environ;

namespace pavoke::qvkv::testing {

PeerProcess::PeerProcess(const pavoke::testing::TempDir&, const std::vector<std::string>& args) {
  std::vector<std::string> all{QVKV_PEER_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  // argv points into the strings of `all`, so `all` must not change after this loop.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  m_started = posix_spawn(&pid, QVKV_PEER_PROGRAM, nullptr, nullptr, argv.data(), environ) == 0;
  m_process = pid;
}

PeerProcess::~PeerProcess() {
  if (m_started && m_process > 0) {
    kill(static_cast<pid_t>(m_process), SIGKILL);
    waitpid(static_cast<pid_t>(m_process), nullptr, 0);
  }
}

int PeerProcess::wait(uint32_t timeout_ms) {
  if (!m_started || m_process <= 0) return -2;
  const auto deadline = std::chrono::steady_clock::now() +
                        pavoke::testing::Scaled(std::chrono::milliseconds(timeout_ms));
  for (;;) {
    int status = 0;
    pid_t done = waitpid(static_cast<pid_t>(m_process), &status, WNOHANG);
    if (done == m_process) {
      // Once reaped, the pid may be reused, so clearing it keeps the destructor from killing
      // another process; a second wait gives -2.
      m_process = 0;
      // A child ended by signal 9 gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string storePathArg(const std::filesystem::path& path) { return path.string(); }

}  // namespace pavoke::qvkv::testing
