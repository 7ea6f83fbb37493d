/*
 * Does the file work for WideString paths: creating, opening, reading, writing and deleting.
 * Functions that take a path refuse one that fails IsSafePath before touching the disk, while
 * WriteFileAt works on a handle the caller already holds. Removing a product folder asks for more:
 * it must also lie strictly inside an allowed root, after which its contents are deleted depth
 * first and then the folder itself.
 */
#include "ime/base/file_helpers.h"

#include <vector>

#include "platform/scoped_handle.h"
#include "platform/win32.h"

namespace pavoke::ime {
namespace {

bool EndsWithSeparator(const WideString& path) {
  const int32_t n = path.length();
  return n > 0 && (path.c_str()[n - 1] == u'\\' || path.c_str()[n - 1] == u'/');
}

// DeleteFileW refuses read-only files, so callers run this first. The other attributes are kept.
void ClearReadOnly(const char16_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  }
}

// Lower case with "\" as the only separator, for comparing folders.
std::u16string FolderKey(const WideString& path) {
  std::u16string key = path.ToStdWString();
  for (char16_t& c : key) {
    if (c == u'/') c = u'\\';
  }
  if (!key.empty()) CharLowerBuffW(key.data(), key.size());
  return key;
}

// True when `path` names a folder strictly inside `root`: the root's whole text is its prefix,
// and what follows holds a real name (not only ".", blanks or separators).
bool IsInsideRoot(const WideString& path, const WideString& root) {
  std::u16string root_key = FolderKey(root);
  if (root_key.empty()) return false;
  // The closing separator makes the prefix end at a whole name: root "C:\Data" accepts
  // "c:/data/ime" but not "C:\Database".
  if (root_key.back() != u'\\') root_key.push_back(u'\\');
  const std::u16string path_key = FolderKey(path);
  if (path_key.compare(0, root_key.size(), root_key) != 0) return false;
  bool real_name = false;
  bool name_ok = true;
  for (size_t i = root_key.size(); i <= path_key.size(); ++i) {
    // One step past the end acts as a separator, so a last name without a trailing one is still
    // counted. The root itself, or the root followed by "\.", leaves real_name false.
    const char16_t c = i < path_key.size() ? path_key[i] : u'\\';
    if (c == u'\\') {
      if (!name_ok) real_name = true;
      name_ok = true;
    } else if (c != u'.' && c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') {
      name_ok = false;
    }
  }
  return real_name;
}

}  // namespace

bool WideString::CreateDirectories() {
  if (empty() || !IsSafePath()) return false;
  // This changes the object itself: the path keeps the added separator after the call.
  if (!EndsWithSeparator(*this)) Append(u"\\");
  const int result = SHCreateDirectoryExW(nullptr, c_str(), nullptr);
  // A folder that is already there counts as success.
  return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS;
}

bool WideString::RemoveFile() const {
  if (empty() || !IsSafePath()) return false;
  ClearReadOnly(c_str());
  return DeleteFileW(c_str()) != FALSE;
}

void* WideString::OpenReadWrite() const {
  if (empty() || !IsSafePath()) return INVALID_HANDLE_VALUE;
  // Share mode 0 keeps others from opening the file while the handle is open. OPEN_ALWAYS creates
  // a missing file and leaves existing content in place. The caller must close the handle.
  return CreateFileW(c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WideString::RemoveProductDirectory(WideString keep, const WideString& allowed_root) const {
  if (!IsSafePath() || !allowed_root.IsSafePath() || !IsInsideRoot(*this, allowed_root)) {
    return false;
  }
  DeleteDirectoryContents(*this, std::move(keep));
  // Only an empty folder can be removed, so the result is false when the kept entry exists or
  // something could not be deleted.
  return RemoveDirectoryW(c_str()) != FALSE;
}

std::string ReadFileToString(WideString path) {
  if (path.empty() || !path.IsSafePath()) return std::string();
  pavoke::platform::ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                  nullptr));
  if (!file) return std::string();
  const DWORD size = GetFileSize(file.get(), nullptr);
  std::string bytes;
  // GetFileSize reports failure as INVALID_FILE_SIZE, which must not be used as a length to
  // allocate.
  if (size != INVALID_FILE_SIZE && size > 0) {
    bytes.assign(size, '\0');
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), size, &read, nullptr)) bytes.clear();
  }
  return bytes;
}

int64_t WriteWholeFile(const WideString& path, const void* data, uint32_t count) {
  pavoke::platform::ScopedHandle file(path.OpenReadWrite());
  if (!file) return -1;
  // Opening kept the old content, so it is cut off first. Otherwise writing 3 bytes over a 10-byte
  // file would leave 7 old bytes behind.
  if (GetFileSize(file.get(), nullptr) != 0) {
    SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file.get());
  }
  DWORD written = 0;
  const bool ok = WriteFile(file.get(), data, count, &written, nullptr) != FALSE;
  return ok ? static_cast<int64_t>(written) : 0;
}

int32_t WriteFileAt(void* file, const void* data, int32_t count, int32_t offset) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return -1;
  if (count < 0) return 0;
  const DWORD size = GetFileSize(file, nullptr);
  // In a 100-byte file, offset 100 is accepted and appends, while 101 leaves the position where it
  // was.
  if (offset >= 0 && size != INVALID_FILE_SIZE && size > 0 && size >= static_cast<DWORD>(offset)) {
    SetFilePointer(file, offset, nullptr, FILE_BEGIN);
  }
  DWORD written = 0;
  if (!WriteFile(file, data, static_cast<DWORD>(count), &written, nullptr)) return 0;
  return static_cast<int32_t>(written);
}

void DeleteDirectoryContents(WideString folder, WideString keep) {
  if (folder.empty() || !folder.IsSafePath()) return;
  if (!EndsWithSeparator(folder)) folder.Append(u"\\");
  WideString pattern = folder;
  pattern.Append(u"*.*");
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const auto* name = reinterpret_cast<const char16_t*>(entry.cFileName);
    const std::u16string_view view(name);
    // Following ".." would carry the deletion up into the parent folder.
    if (view == u"." || view == u"..") continue;
    if (!keep.empty() && view == std::u16string_view(keep.c_str())) continue;
    WideString child = folder;
    child.Append(name);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or link is removed itself; what it points to is left alone.
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // The empty keep limits the exception to the top level: an entry of the same name deeper
        // down is deleted.
        DeleteDirectoryContents(child, WideString());
      }
      // This comes after the recursion because a folder must be empty to be removed. For a link it
      // removes just the link.
      RemoveDirectoryW(child.c_str());
    } else {
      ClearReadOnly(child.c_str());
      DeleteFileW(child.c_str());
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

}  // namespace pavoke::ime
