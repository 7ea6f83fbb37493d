/*
 * Maps a file read-write through a Win32 file handle and a mapping object. Open first drops an
 * earlier mapping, brings the file up to the minimum size and then maps it whole. The members are
 * set after the last step has succeeded, so a failed Open leaves the object closed; both handles
 * are kept until Close.
 */
#include "log/comm/mapped_file.h"
#include "log/comm/strutil.h"
#include "platform/win32.h"

namespace kesk::comm {

bool MappedFile::Open(const std::string& utf8_path, size_t min_size) {
  Close();
  const std::u16string path = to_wide(utf8_path, CP_UTF8);
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return false;
  }
  if (static_cast<uint64_t>(size.QuadPart) < min_size) {
    // Zeros written, not a sparse extension (SetEndOfFile is one under Wine): a page the
    // disk has no room for would fault when the mapping first touches it.
    if (!SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) {
      CloseHandle(file);
      return false;
    }
    static const char kZeros[4096] = {};
    // Writing goes on from the old end: a file of 5000 bytes with a min_size of 10000 gets 4096
    // and then 904 zeros. After a failure the file keeps the zeros written so far, and a later
    // Open continues from there.
    uint64_t left = min_size - static_cast<uint64_t>(size.QuadPart);
    while (left > 0) {
      const DWORD chunk = left > sizeof(kZeros) ? sizeof(kZeros) : static_cast<DWORD>(left);
      DWORD written = 0;
      if (!WriteFile(file, kZeros, chunk, &written, nullptr) || written != chunk) {
        CloseHandle(file);
        return false;
      }
      left -= chunk;
    }
    size.QuadPart = static_cast<LONGLONG>(min_size);
  }
  // A maximum size of 0 means the file's current size, so the file must be extended before this
  // call. An empty file cannot be mapped and makes Open fail.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (mapping == nullptr) {
    CloseHandle(file);
    return false;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view == nullptr) {
    CloseHandle(mapping);
    CloseHandle(file);
    return false;
  }
  data_ = static_cast<uint8_t*>(view);
  size_ = static_cast<size_t>(size.QuadPart);
  file_ = file;
  mapping_ = mapping;
  return true;
}

void MappedFile::Close() {
  // The view goes first, then the mapping, then the file. The null checks and resets let Close run
  // again, as it does from Open and the destructor.
  if (data_ != nullptr) UnmapViewOfFile(data_);
  if (mapping_ != nullptr) CloseHandle(static_cast<HANDLE>(mapping_));
  if (file_ != nullptr) CloseHandle(static_cast<HANDLE>(file_));
  data_ = nullptr;
  size_ = 0;
  mapping_ = nullptr;
  file_ = nullptr;
}

}  // namespace kesk::comm
