/*
 * Implements the logger's folder and file operations with Win32 calls on paths converted to
 * UTF-16. Failures go through Fail, which reads the thread's last error, so no other system call
 * may come between the failing one and Fail. RemoveAll and CreateDirectories recurse, the first
 * down into the entries ListDirectory finds, the second up through the missing parents.
 */
#include "log/comm/file_io.h"
#include "log/comm/file_system.h"
#include "platform/utf.h"
#include "platform/win32.h"

namespace kesk::comm {
namespace {

using pavoke::platform::Utf16ToUtf8;
using pavoke::platform::Utf8ToUtf16;

bool Fail(std::string* error) {
  if (error != nullptr) *error = ErrorText(static_cast<int>(GetLastError()));
  return false;
}

int64_t ToUnixSeconds(const FILETIME& ft) {
  // A FILETIME counts 100 ns steps since 1601 in two 32-bit halves. Dividing by 10000000 gives
  // seconds, and 11644473600 is the number of seconds from 1601 to 1970: 116444736015000000
  // becomes 11644473601, then 1.
  const uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<int64_t>(t / 10000000ULL) - 11644473600LL;
}

bool IsDotEntry(const char16_t* name) {
  // The terminator is part of the test, so names such as ".log" or "..." are not taken for dot
  // entries.
  return (name[0] == u'.' && name[1] == 0) || (name[0] == u'.' && name[1] == u'.' && name[2] == 0);
}

}  // namespace

bool PathExists(const std::string& path) {
  return GetFileAttributesW(Utf8ToUtf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int64_t FileSize(const std::string& path, std::string* error) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Utf8ToUtf16(path).c_str(), GetFileExInfoStandard, &data)) {
    Fail(error);
    return -1;
  }
  // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

bool ListDirectory(const std::string& path, std::vector<DirEntry>* entries, std::string* error) {
  const std::u16string pattern = Utf8ToUtf16(path) + u"\\*";
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return Fail(error);
  do {
    const auto* name = reinterpret_cast<const char16_t*>(data.cFileName);
    // In a do-while loop, continue jumps to the condition, so FindNextFileW still moves on.
    // Letting "." or ".." through would make RemoveAll recurse into the same folder or its parent.
    if (IsDotEntry(name)) continue;
    DirEntry entry;
    entry.name = Utf16ToUtf8(name);
    entry.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_regular = !entry.is_directory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    entry.last_write_time = ToUnixSeconds(data.ftLastWriteTime);
    entries->push_back(std::move(entry));
  } while (FindNextFileW(find, &data));
  // Saved before FindClose, which may change the last error. ERROR_NO_MORE_FILES is the normal end
  // of the listing; another code is put back for Fail to read.
  const DWORD last = GetLastError();
  FindClose(find);
  if (last != ERROR_NO_MORE_FILES) {
    SetLastError(last);
    return Fail(error);
  }
  return true;
}

bool RemoveFile(const std::string& path, std::string* error) {
  if (DeleteFileW(Utf8ToUtf16(path).c_str())) return true;
  const DWORD last = GetLastError();
  // A file that is already gone counts as removed.
  if (last == ERROR_FILE_NOT_FOUND || last == ERROR_PATH_NOT_FOUND) return true;
  return Fail(error);
}

bool RemoveAll(const std::string& path, std::string* error) {
  if (!IsDirectory(path)) return RemoveFile(path, error);
  std::vector<DirEntry> entries;
  if (!ListDirectory(path, &entries, error)) return false;
  // RemoveDirectoryW takes empty folders only, so the contents go first. The first failure stops
  // the work, and what was removed by then stays removed.
  for (const auto& entry : entries) {
    if (!RemoveAll(path + "/" + entry.name, error)) return false;
  }
  if (RemoveDirectoryW(Utf8ToUtf16(path).c_str())) return true;
  return Fail(error);
}

bool CreateDirectories(const std::string& path, std::string* error) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  // The search starts one character before the last, so a trailing separator is not taken for the
  // cut: "a/b/" gives the parent "a". For "C:/logs/app" the parent is "C:/logs", whose own parent
  // "C:" is skipped below.
  const size_t cut = path.find_last_of("/\\", path.size() - 2);
  if (cut != std::string::npos && cut > 0) {
    const std::string parent = path.substr(0, cut);
    // A drive root ("C:") exists or does not; it is never created.
    if (!(parent.size() == 2 && parent[1] == ':') && !CreateDirectories(parent, error)) {
      return false;
    }
  }
  if (CreateDirectoryW(Utf8ToUtf16(path).c_str(), nullptr) ||
      GetLastError() == ERROR_ALREADY_EXISTS) {
    return IsDirectory(path);
  }
  return Fail(error);
}

bool GetSpaceInfo(const std::string& path, SpaceInfo* info, std::string* error) {
  ULARGE_INTEGER available{}, total{}, free{};
  // `available` is what the calling user may use, which quotas can make smaller than `free`.
  if (!GetDiskFreeSpaceExW(Utf8ToUtf16(path).c_str(), &available, &total, &free))
    return Fail(error);
  info->capacity = total.QuadPart;
  info->free = free.QuadPart;
  info->available = available.QuadPart;
  return true;
}

}  // namespace kesk::comm
