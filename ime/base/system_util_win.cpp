// First: the headers below drop the Windows name macros that clash with their names.
#include "platform/win32.h"
#undef StrCat

#include <string>
#include <vector>

#include "absl/status/status.h"
#include "absl/strings/str_cat.h"
#include "absl/synchronization/mutex.h"
#include "ime/base/file_util.h"
#include "ime/base/logging.h"
#include "ime/base/system_util.h"
#include "ime/base/system_util_p.h"
#include "ime/base/util.h"
#include "ime/base/win_util_p.h"

namespace sorq {
namespace {

using detail::ScopedHandle;

constexpr char kCompanyFolder[] = "Veltrix";
constexpr char kProductFolder[] = "Pavoke";
constexpr char kServerFile[] = "pavoke_server.exe";
constexpr char kToolFile[] = "pavoke_tool.exe";

// Empty on any failure.
std::string GetLocalAppDataLow() {
  std::string path;
  // AppContainers came with Windows 8. Older systems do not know TokenIsAppContainer, so the query
  // would fail there and the result would be empty.
  if (SystemUtil::IsWindows8OrLater()) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_QUERY_SOURCE, &raw)) {
      return path;
    }
    ScopedHandle token(raw);
    DWORD in_app_container = 0;
    DWORD length = 0;
    if (!GetTokenInformation(token.get(), TokenIsAppContainer, &in_app_container,
                             sizeof in_app_container, &length) ||
        length != sizeof in_app_container) {
      return path;
    }
    // Inside an AppContainer the local application-data folder is redirected below the package's
    // own folder, so the user's LocalLow folder is derived from that path.
    if (in_app_container != 0) {
      char16_t local[MAX_PATH] = {};
      if (FAILED(
              SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local))) {
        return path;
      }
      const std::u16string low = detail::LocalLowFromPackagedLocalAppData(local);
      // A path that cannot be cut leaves the result empty; the known-folder lookup below is not
      // tried as a fallback.
      if (!low.empty()) Util::WideToUtf8(low.c_str(), &path);
      return path;
    }
  }
  PWSTR known = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppDataLow, 0, nullptr, &known);
  if (SUCCEEDED(hr) && known != nullptr) Util::WideToUtf8(known, &path);
  // The pointer has to be released whether or not the call succeeded, and CoTaskMemFree accepts
  // null.
  CoTaskMemFree(known);
  return path;
}

// The static initializer runs the lookup once, even when several threads arrive together, and an
// empty result is kept as well. The string is never deleted, so the reference stays valid during
// process exit.
const std::string& LocalAppDataLow() {
  static const std::string* const path = new std::string(GetLocalAppDataLow());
  return *path;
}

// The mutex guards dir, which is empty until a profile folder has been worked out.
struct ProfileFolderCache {
  absl::Mutex mutex;
  std::string dir;
};

ProfileFolderCache& ProfileCache() {
  static ProfileFolderCache* const cache = new ProfileFolderCache;
  return *cache;
}

std::string UserNameText() {
  char16_t name[257] = {};
  // Counted in units with the terminator, so it must match the length of the array.
  DWORD size = 257;
  std::string text;
  if (GetUserNameW(name, &size)) Util::WideToUtf8(name, &text);
  return text;
}

// Reads the process token, not the thread's, so impersonation during the first call does not
// change the kept answer. Each failed system call leads to the account name instead.
std::string ComputeUserSid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    LOG(ERROR) << "OpenProcessToken failed: " << GetLastError();
    return UserNameText();
  }
  ScopedHandle token(raw);
  DWORD size = 0;
  // Expected to fail; it only reports the size. If that stays 0, the check below takes the
  // fallback before the empty buffer is used.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    LOG(ERROR) << "OpenTokenInformation failed: " << GetLastError();
    return UserNameText();
  }
  detail::ScopedLocal<char16_t> sid_text;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid,
                              reinterpret_cast<LPWSTR*>(sid_text.out()))) {
    LOG(ERROR) << "ConvertSidToStringSidW failed: " << GetLastError();
    return UserNameText();
  }
  std::string sid;
  Util::WideToUtf8(sid_text.get(), &sid);
  return sid;
}

// The server folder: nothing in this program assigns it.
const std::string& ServerDirectory() {
  static const std::string* const dir = new std::string;
  return *dir;
}

// When set, dir points into buffer of the same object, so a copy would still refer to the
// original's buffer. It stays null when the folder is unknown.
struct SystemFolderCache {
  char16_t buffer[MAX_PATH] = {};
  const char16_t* dir = nullptr;
};

}  // namespace

// The lock is held while the folders are created, so threads that arrive during the first call
// wait and then get the kept path. Without a base folder, dir stays empty and each call logs the
// error again, though the base itself is not looked up a second time.
std::string SystemUtil::GetProfileFolder() {
  ProfileFolderCache& cache = ProfileCache();
  absl::MutexLock lock(&cache.mutex);
  if (!cache.dir.empty()) return cache.dir;
  const std::string& base = LocalAppDataLow();
  if (base.empty()) {
    // Joining onto an empty base would name a folder under the current directory.
    LOG(ERROR) << "No low-integrity application-data folder: no profile folder";
    return {};
  }
  const std::string company = FileUtil::JoinPath({base, kCompanyFolder});
  // An existing folder is the usual case after the first run and is not logged. Other errors are
  // logged but do not stop the call, so the path may be returned although the folder could not be
  // made.
  if (absl::Status s = FileUtil::CreateDirectory(company); !s.ok() && !absl::IsAlreadyExists(s)) {
    LOG(ERROR) << s.ToString();
  }
  const std::string folder = FileUtil::JoinPath({company, kProductFolder});
  if (absl::Status s = FileUtil::CreateDirectory(folder); !s.ok() && !absl::IsAlreadyExists(s)) {
    LOG(ERROR) << "Failed to create directory: " << folder << ": " << s.ToString();
  }
  if (absl::Status s = FileUtil::DirectoryExists(folder); !s.ok()) {
    LOG(ERROR) << "User profile directory doesn't exist: " << folder << ": " << s.ToString();
  }
  // Kept even after a failure: later calls do not retry.
  cache.dir = folder;
  return cache.dir;
}

std::string SystemUtil::GetServerFolder() {
  if (ServerDirectory().empty()) {
    LOG(ERROR) << "empty server_directory .";
    return {};
  }
  return ServerDirectory();
}

std::string SystemUtil::GetServerPath() {
  const std::string dir = GetServerFolder();
  // Without the check, an empty folder would give a path relative to the current directory.
  return dir.empty() ? std::string() : FileUtil::JoinPath({dir, kServerFile});
}

std::string SystemUtil::GetToolPath() {
  const std::string dir = GetServerFolder();
  return dir.empty() ? std::string() : FileUtil::JoinPath({dir, kToolFile});
}

std::string SystemUtil::GetUserSidText() {
  // Worked out at the first call; if that fell back to the account name, the name is kept until
  // the process ends.
  static const std::string* const sid = new std::string(ComputeUserSid());
  return *sid;
}

bool SystemUtil::IsWindows8OrLater() {
  static const bool later = [] {
    // The system compares its version with 6.2, that of Windows 8, and does not report it. The
    // minor number counts only when the major ones are equal, so 10.0 passes although its minor 0
    // is below 2.
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = 6;
    info.dwMinorVersion = 2;
    info.wServicePackMajor = 0;
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              mask) != FALSE;
  }();
  return later;
}

bool SystemUtil::IsWindowsX64() {
  SYSTEM_INFO info = {};
  // Unlike GetSystemInfo, this reports the machine's real architecture to a 32-bit process running
  // on 64-bit Windows.
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

std::string SystemUtil::GetOSVersionString() {
  OSVERSIONINFOEXW info = {};
  // The size tells the call that the extended structure is passed, which has the service pack
  // fields used below. From Windows 8.1 on, the version reported depends on the program's manifest
  // and may be lower than the real one.
  info.dwOSVersionInfoSize = sizeof info;  // 284
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
    LOG(WARNING) << "GetVersionEx failed";
    return "Windows";
  }
  return absl::StrCat("Windows.", info.dwMajorVersion, ".", info.dwMinorVersion, ".",
                      info.wServicePackMajor, ".", info.wServicePackMinor);
}

const char16_t* SystemUtil::GetSystemDir() {
  static const SystemFolderCache* const cache = [] {
    auto* c = new SystemFolderCache;
    const UINT length = GetSystemDirectoryW(c->buffer, MAX_PATH);
    // 0 means failure, and a buffer that is too small gives the needed size, which is at least
    // MAX_PATH. Both leave dir null. The cache is never freed, so callers may keep the pointer.
    if (length >= 1 && length < MAX_PATH) c->dir = c->buffer;
    return c;
  }();
  return cache->dir;
}

}  // namespace sorq
