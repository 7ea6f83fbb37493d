// Starts a copy of the sleeper program under a chosen name, so that a process runs a known
// image file; the process is ended when the object goes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "testing/test_support.h"

namespace sorq::testing {

class SleeperProcess {
 public:
  // Copies the sleeper to `folder`\`name` and starts it.
  SleeperProcess(const pavoke::testing::TempDir& folder, const std::string& name)
      : path_(folder.win() + u"\\" + std::u16string(name.begin(), name.end())) {
    std::filesystem::copy_file(PAVOKE_SLEEPER_MODULE, folder.path() / name);
    STARTUPINFOW si = {sizeof si};
    std::u16string command = u"\"" + path_ + u"\"";
    if (CreateProcessW(path_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &si, &pi_)) {
      CloseHandle(pi_.hThread);
    } else {
      std::fprintf(stderr, "CreateProcessW of the sleeper failed: error %lu\n", GetLastError());
      pi_ = {};
    }
  }
  ~SleeperProcess() { End(); }
  SleeperProcess(const SleeperProcess&) = delete;
  SleeperProcess& operator=(const SleeperProcess&) = delete;

  bool started() const { return pi_.hProcess != nullptr; }
  uint32_t id() const { return pi_.dwProcessId; }
  HANDLE handle() const { return pi_.hProcess; }
  const std::u16string& path() const { return path_; }

  // Ends the process and lets go of it, so that its id names no process any more.
  void End() {
    if (pi_.hProcess == nullptr) return;
    TerminateProcess(pi_.hProcess, 0);
    WaitForSingleObject(pi_.hProcess, 10000);
    CloseHandle(pi_.hProcess);
    pi_.hProcess = nullptr;
    // Wine keeps an ended process's id openable for about half a second after the last
    // handle goes; Windows lets go at once.
    for (int i = 0; i < 100; ++i) {
      HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pi_.dwProcessId);
      if (h == nullptr) break;
      CloseHandle(h);
      Sleep(50);
    }
  }

 private:
  std::u16string path_;
  PROCESS_INFORMATION pi_ = {};
};

}  // namespace sorq::testing
