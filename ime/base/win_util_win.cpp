/*
 * Answers questions about processes and files through the Win32 API and opens files through the
 * shell. The functions keep no state between calls: each reports success by its return value and,
 * where it has a result, hands it back through an out parameter. Handles are held by ScopedHandle,
 * so the early returns need no clean-up of their own.
 */
#include <cstdint>
#include <vector>

#include "ime/base/logging.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
#include "ime/base/win_util.h"
#include "ime/base/win_util_p.h"
#include "platform/win32.h"

namespace sorq {
namespace {

constexpr DWORD kMaxPathUnits = 4096;

using detail::ScopedHandle;

std::string Utf8OrEmpty(const char16_t* text) {
  std::string out;
  if (text != nullptr) Util::WideToUtf8(text, &out);
  return out;
}

}  // namespace

bool WinUtil::IsServiceProcess(bool* is_service) {
  if (is_service == nullptr) return false;
  DWORD session_id = 0;
  // A session query that fails is answered like session 0: the process counts as a service.
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session_id) || session_id == 0) {
    *is_service = true;
    return true;
  }
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_QUERY_SOURCE, &raw)) {
    // On this and the next failure *is_service keeps the caller's value, so read it only after a
    // true return.
    return false;
  }
  ScopedHandle token(raw);
  TOKEN_STATISTICS stats = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenStatistics, &stats, sizeof stats, &size)) {
    return false;
  }
  const LUID id = stats.AuthenticationId;
  // Local system, local service and network service logons.
  *is_service = id.HighPart == 0 && (id.LowPart == 999 || id.LowPart == 997 || id.LowPart == 996);
  return true;
}

bool WinUtil::GetFinalNtPath(const std::u16string& path, std::u16string* nt_path) {
  if (nt_path == nullptr) return false;
  nt_path->clear();
  // No access rights and backup semantics: folders and files in use open too.
  ScopedHandle file(
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == nullptr) return false;
  std::vector<char16_t> buffer(kMaxPathUnits);
  const DWORD length =
      GetFinalPathNameByHandleW(file.get(), buffer.data(), kMaxPathUnits, VOLUME_NAME_NT);
  // For a buffer that is too small the call returns the size it needs, terminator included, so a
  // length above 4,096 means nothing usable was written.
  if (length == 0 || length > kMaxPathUnits) {
    VLOG(1) << "GetFinalPathNameByHandleW() failed: " << GetLastError();
    return false;
  }
  nt_path->assign(buffer.data(), length);
  return true;
}

bool WinUtil::GetProcessImagePath(uint32_t process_id, std::u16string* image_path) {
  if (image_path == nullptr) return false;
  image_path->clear();
  // The limited query right is enough for the image name, and Windows grants it for more processes
  // than the full query right.
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (process.get() == nullptr) {
    VLOG(1) << "OpenProcess() failed: " << GetLastError();
    return false;
  }
  std::vector<char16_t> buffer(kMaxPathUnits);
  const DWORD length = GetProcessImageFileNameW(process.get(), buffer.data(), kMaxPathUnits);
  if (length == 0 || length > kMaxPathUnits) {
    VLOG(1) << "GetProcessImageFileNameW() failed: " << GetLastError();
    return false;
  }
  image_path->assign(buffer.data(), length);
  return true;
}

bool WinUtil::ShellOpenInSystemFolder(const char16_t* verb, const char16_t* file,
                                      const char16_t* parameters) {
  const intptr_t result = reinterpret_cast<intptr_t>(
      ShellExecuteW(nullptr, verb, file, parameters, SystemUtil::GetSystemDir(), SW_SHOW));
  LOG_IF(ERROR, result <= 32) << "ShellExecute failed."
                              << ", error:" << result << ", verb: " << Utf8OrEmpty(verb)
                              << ", file: " << Utf8OrEmpty(file)
                              << ", parameters: " << Utf8OrEmpty(parameters);
  // ShellExecute returns a number, not a real handle: values up to 32 are errors, so 32 itself
  // fails and 33 succeeds.
  return result > 32;
}

}  // namespace sorq
