/*
 * Starts the peer module under Wine with CreateProcessW, from a copy in the test's folder. The
 * process handle in m_process serves both wait and the destructor, so a finished peer gives its
 * exit code again on a further wait.
 */
#include <cstdio>
#include <filesystem>

// Google Test (through the waits) before the Windows headers, whose macros it cannot take.
#include "testing/wait.h"

#include "QVKV/Core/tests/peer_client.h"
#include "platform/win32.h"

namespace pavoke::qvkv::testing {

namespace fs = std::filesystem;

PeerProcess::PeerProcess(const pavoke::testing::TempDir& work,
                         const std::vector<std::string>& args) {
  // Wine runs a Winelib module as a real process when it has its Windows name.
  const fs::path program = work.path() / "QvkvPeer.exe";
  std::error_code ec;
  // A second peer in the same folder reuses the copy. A failed copy does not throw; it shows in
  // the message printed when the start fails.
  if (!fs::exists(program)) fs::copy_file(QVKV_PEER_MODULE, program, ec);
  std::u16string cmd = u"\"" + pavoke::testing::WinPath(program) + u"\"";
  for (const std::string& a : args) cmd += u" \"" + std::u16string(a.begin(), a.end()) + u"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, hence the mutable buffer.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "peer start failed: error %lu (copy: %s)\n",
                 static_cast<unsigned long>(GetLastError()), ec ? ec.message().c_str() : "done");
    return;
  }
  CloseHandle(pi.hThread);
  m_process = reinterpret_cast<intptr_t>(pi.hProcess);
  m_started = true;
}

PeerProcess::~PeerProcess() {
  if (!m_process) return;
  HANDLE process = reinterpret_cast<HANDLE>(m_process);
  if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
    TerminateProcess(process, 1);
    // TerminateProcess returns before the process is gone, so it gets up to five seconds to end.
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
}

int PeerProcess::wait(uint32_t timeout_ms) {
  if (!m_process) return -2;
  HANDLE process = reinterpret_cast<HANDLE>(m_process);
  if (WaitForSingleObject(process, pavoke::testing::ScaledMs(timeout_ms)) != WAIT_OBJECT_0) {
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

std::string storePathArg(const fs::path& path) {
  // Narrowing unit by unit keeps an ASCII path unchanged.
  std::u16string wide = pavoke::testing::WinPath(path);
  return std::string(wide.begin(), wide.end());
}

}  // namespace pavoke::qvkv::testing
