// A writer started as a real process of its own (under Wine through the `wine` loader),
// which a trial can kill with SIGKILL at any moment.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvkv_trial {

class WriterProcess {
 public:
  // Runs this program with `args`; its standard output goes to `outputPath`.
  WriterProcess(const std::vector<std::string>& args, const std::string& outputPath);
  ~WriterProcess();
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  bool started() const { return m_pid > 0 || m_status >= 0; }
  void kill();
  // The exit code (128 + signal when killed), or -1 while it runs after `timeoutMs`.
  int wait(uint32_t timeoutMs);

 private:
  pid_t m_pid = -1;
  int m_status = -1;
};

void sleepMs(uint32_t ms);

}  // namespace qvkv_trial
