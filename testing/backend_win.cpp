#include "testing/backend_win.h"

#include <fstream>
#include <string>

#include "platform/win32.h"
#include "testing/test_support.h"

namespace pavoke::testing {

BackendStandIn::BackendStandIn(const std::filesystem::path& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  std::filesystem::remove(folder_ / "port");
  std::filesystem::remove(folder_ / "stop");
  // Wine starts Unix programs too; the script takes Unix paths.
  const std::filesystem::path script = SourceDir() / "stand-ins" / "backend" / "backend.py";
  std::u16string command = u"\"" + WinPath("/usr/bin/python3") + u"\" \"";
  const std::string tail = script.string() + "\" --dir \"" + folder_.string() + "\" --idle-exit 60";
  command += std::u16string(tail.begin(), tail.end());
  // Its output goes nowhere: a server holding the test's pipes would keep CTest waiting.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE null_device =
      CreateFileW(u"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
  PROCESS_INFORMATION process{};
  const BOOL created = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  if (null_device != INVALID_HANDLE_VALUE) CloseHandle(null_device);
  if (!created) return;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Start-up of the interpreter, not a timed test: wait for the port it writes.
  for (int i = 0; i < 200 && port_ == 0; ++i) {
    std::ifstream in(folder_ / "port");
    if (!(in >> port_)) port_ = 0;
    if (port_ == 0) Sleep(50);
  }
}

BackendStandIn::~BackendStandIn() { std::ofstream(folder_ / "stop") << "stop"; }

std::string BackendStandIn::endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace pavoke::testing
