/*
 * Starts programs and waits for them through Win32, reporting each outcome as a bool.
 * ShowErrorDialogTool goes through SpawnProcess, which in turn takes its command line from
 * QuotedCommandLine. No state is kept between calls: SpawnProcess hands back neither a handle nor
 * an id, so a caller of WaitProcess must have the pid from elsewhere.
 */
#include "ime/base/process.h"

#include <vector>

#include "ime/base/logging.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
#include "ime/base/win_util.h"
#include "platform/scoped_handle.h"
#include "platform/win32.h"

namespace sorq {
namespace {

constexpr uint32_t kWaitProcessTimeoutMs = 10000;
constexpr char kToolName[] = "pavoke_tool.exe";

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

// The quotes keep a path with blanks in one piece, which matters because SpawnProcess gives
// CreateProcessW no separate program name. For C:\a b\t.exe and -x the line is "C:\a b\t.exe" -x.
std::u16string Process::QuotedCommandLine(const std::string& path, const std::string& arguments) {
  std::u16string line = u"\"" + Util::Utf8ToWide(path) + u"\"";
  if (!arguments.empty()) line += u" " + Util::Utf8ToWide(arguments);
  return line;
}

bool Process::OpenBrowser(const std::string& url) {
  // file:// is not opened: the addresses come from outside the program.
  if (!StartsWith(url, "http://") && !StartsWith(url, "https://")) return false;
  const std::u16string wide = Util::Utf8ToWide(url);
  return WinUtil::ShellOpenInSystemFolder(u"open", wide.c_str(), nullptr);
}

bool Process::SpawnProcess(const std::string& path, const std::string& arguments) {
  const std::u16string line = QuotedCommandLine(path, arguments);
  // CreateProcessW may write into the command line.
  std::vector<char16_t> buffer(line.begin(), line.end());
  // The copy above leaves out the string's terminator, which CreateProcessW needs.
  buffer.push_back(u'\0');

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_FORCEOFFFEEDBACK;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                      nullptr, SystemUtil::GetSystemDir(), &startup, &info)) {
    LOG(ERROR) << "Create process failed: " << GetLastError();
    return false;
  }
  // Both handles are closed on return; that does not end the process, which runs on by itself.
  pavoke::platform::ScopedHandle process(info.hProcess);
  pavoke::platform::ScopedHandle thread(info.hThread);
  return true;
}

bool Process::WaitProcess(size_t pid) { return WaitProcess(pid, kWaitProcessTimeoutMs); }

bool Process::WaitProcess(size_t pid, uint32_t timeout_ms) {
  if (pid == 0) {
    LOG(WARNING) << "pid is 0. ignored";
    return true;
  }
  pavoke::platform::ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!process) {
    // Read before logging, which could overwrite the thread's last error.
    const DWORD error = GetLastError();
    LOG(ERROR) << "Cannot get handle id";
    // A process that exists but cannot be watched has not been seen to end.
    return error != ERROR_ACCESS_DENIED;
  }
  const DWORD result = WaitForSingleObject(process.get(), timeout_ms);
  if (result == WAIT_TIMEOUT) {
    LOG(ERROR) << pid << " didn't terminate within " << timeout_ms << " msec";
    return false;
  }
  return true;
}

bool Process::ShowErrorDialogTool(const std::string& error_type) {
  if (!SpawnProcess(SystemUtil::GetToolPath(),
                    "--mode=error_message_dialog --error_type=" + error_type)) {
    LOG(ERROR) << "cannot launch " << kToolName;
    return false;
  }
  return true;
}

}  // namespace sorq
