/*
 * Locates the product's folders and files, reads the text-service DLL's version and decides
 * whether an installation is under way. GetDataDirectory is the base for both GetSetupPath and
 * IsUpdating, while GetTipDllPath feeds the two version functions. The data folder and the version
 * string are each cached in a function-local static behind its own mutex, so these calls may come
 * from several threads. Failures come back as empty strings, zero versions or false.
 */
#include "ime/base/product_paths.h"

#include <mutex>
#include <vector>

#include "platform/scoped_handle.h"
#include "platform/win32.h"

namespace pavoke::ime {
namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeToUnixSeconds = 11644473600;

// FILETIME counts ticks of 100 ns, so 10000000 of them make one second. For example,
// 116444736000000000 ticks are 11644473600 seconds, which gives Unix time 0.
int64_t FileTimeToUnixSeconds(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000) - kFileTimeToUnixSeconds;
}

// The roaming application-data folder as the shell names it, or empty.
WideString ShellAppDataFolder() {
  WCHAR path[MAX_PATH] = {};
  LPITEMIDLIST items = nullptr;
  // The shell allocates the item list, so it has to be released with CoTaskMemFree, whether or not
  // it converts to a path. In either failure the path is an empty string.
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &items)) && items != nullptr) {
    if (!SHGetPathFromIDListW(items, path)) path[0] = 0;
    CoTaskMemFree(items);
  }
  return WideString(reinterpret_cast<const char16_t*>(path));
}

}  // namespace

WideString DataDirectoryIn(const WideString& roaming_folder, bool* created) {
  *created = false;
  WCHAR short_path[MAX_PATH] = {};
  if (!roaming_folder.empty()) GetShortPathNameW(roaming_folder.c_str(), short_path, MAX_PATH);
  WideString folder(reinterpret_cast<const char16_t*>(short_path));
  if (folder.empty()) return folder;
  folder.Append(u"\\Veltrix").Append(u"\\Pavoke\\");
  *created = folder.CreateDirectories();
  return folder;
}

WideString GetDataDirectory() {
  static std::mutex lock;
  // Never destroyed: the crash client may ask for it while the process ends.
  static WideString& cache = *new WideString;
  std::lock_guard<std::mutex> guard(lock);
  // A cached folder may have been deleted since, so it is created again before use. If that fails,
  // the search below starts afresh.
  if (!cache.empty()) {
    WideString folder = cache;
    if (folder.CreateDirectories()) return folder;
  }
  // The waits come before tries 2 to 10, so a complete failure sleeps about 900 ms. The mutex is
  // held throughout, and other callers wait as long.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) Sleep(100);
    bool created = false;
    WideString folder = DataDirectoryIn(ShellAppDataFolder(), &created);
    if (folder.empty()) continue;
    // A folder that could not be created is still returned but not cached, so the next call looks
    // it up again.
    if (created) cache = folder;
    return folder;
  }
  return WideString();
}

WideString& WideString::GetSetupPath() {
  *this = GetDataDirectory();
  Append(u"setup\\");
  // Must run before the file name is appended, while the path still ends at the folder.
  CreateDirectories();
  Append(u"PavokeSetup.exe");
  return *this;
}

std::u16string GetTipDllPath() {
  WCHAR folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_SYSTEMX86, nullptr, SHGFP_TYPE_CURRENT, folder)) ||
      folder[0] == 0) {
    return std::u16string();
  }
  return std::u16string(reinterpret_cast<const char16_t*>(folder)) + u"\\pavoke_tip.dll";
}

FileVersion GetFileVersion(const WideString& path) {
  FileVersion version;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  if (size == 0) return version;
  std::vector<BYTE> block(static_cast<size_t>(size) * 2 + 2);
  if (!GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data())) {
    return version;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  // On success `fixed` points into `block`, so the block has to stay alive until the fields have
  // been read.
  if (!VerQueryValueW(block.data(), u"\\", reinterpret_cast<void**>(&fixed), &fixed_size) ||
      fixed == nullptr || fixed_size < sizeof(VS_FIXEDFILEINFO)) {
    return version;
  }
  // Each 32-bit half packs two 16-bit words: 0x00020005 in dwFileVersionMS is major 2, minor 5.
  version.major = HIWORD(fixed->dwFileVersionMS);
  version.minor = LOWORD(fixed->dwFileVersionMS);
  version.build = HIWORD(fixed->dwFileVersionLS);
  version.revision = LOWORD(fixed->dwFileVersionLS);
  return version;
}

FileVersion GetTipDllVersion() {
  const WideString path(GetTipDllPath().c_str());
  if (path.IsBlank() || PathFileExistsW(path.c_str()) != TRUE) return FileVersion();
  return GetFileVersion(path);
}

WideString GetTipDllVersionString() {
  static std::mutex lock;
  static WideString& cache = *new WideString;
  std::lock_guard<std::mutex> guard(lock);
  // Nothing clears the cache, so a DLL replaced later is still reported with the old version until
  // the process ends.
  if (cache.empty()) {
    const WideString path(GetTipDllPath().c_str());
    if (path.IsBlank() || PathFileExistsW(path.c_str()) != TRUE) return WideString();
    const FileVersion version = GetFileVersion(path);
    cache.Format(u"%d", version.major);
    cache.AppendFormat(u".%d", version.minor);
    cache.AppendFormat(u".%d", version.build);
    cache.AppendFormat(u".%d", version.revision);
  }
  return cache;
}

bool IsUpdating() {
  const WideString folder = GetDataDirectory();
  // Without this check the marker would become a relative path and be looked up in the current
  // directory.
  if (folder.empty()) return false;
  WideString marker = folder;
  marker.Append(u"setup\\setup.ini");
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return IsUpdatingAt(marker, FileTimeToUnixSeconds(now));
}

bool IsUpdatingAt(const WideString& marker, int64_t now_unix_seconds) {
  pavoke::platform::ScopedHandle file(CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                  nullptr));
  if (!file) return false;
  FILETIME created;
  const bool have_time = GetFileTime(file.get(), &created, nullptr, nullptr);
  if (!have_time) return false;
  // Unsigned, so a creation time in the future is far from recent.
  const uint64_t age = static_cast<uint64_t>(now_unix_seconds) -
                       static_cast<uint64_t>(FileTimeToUnixSeconds(created));
  // An age of 59 passes and 60 does not. A file created 5 seconds after `now_unix_seconds` wraps
  // round to 2^64 - 5 and fails as well.
  return age < 60;
}

}  // namespace pavoke::ime
