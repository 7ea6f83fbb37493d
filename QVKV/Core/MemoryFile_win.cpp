/*
 * Carries out MemoryFile's file and mapping work with Win32 calls, and creates folder paths.
 * Unlike a POSIX mapping, a view here needs a mapping object as well, so mmap fills both m_mapping
 * and m_view and unmapView releases both. The mapping takes its length from the file itself, so
 * the file must have its final size before mmap runs. Failures are logged with GetLastError.
 */
#include "QVKV/Core/MemoryFile.h"

#include <cstring>

#include "QVKV/Core/KVLog.h"
#include "platform/utf.h"
#include "platform/win32.h"

namespace pavoke::qvkv {

namespace {

// FileHandle holds the HANDLE as a plain value, so the shared header needs no Windows types.
HANDLE toHandle(FileHandle fd) { return reinterpret_cast<HANDLE>(fd); }

std::string narrow(const std::u16string& path) { return platform::Utf16ToUtf8(path); }

const uint8_t kZeros[4096] = {};

}  // namespace

size_t pageSize() {
  static const size_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<size_t>(info.dwPageSize);
  }();
  return size;
}

bool MemoryFile::open() {
  if (m_fd != kInvalidFileHandle) return true;
  // OPEN_ALWAYS opens an existing file or creates an empty one. The share flags let other
  // processes open the same file for reading and writing, and delete or rename it, while this
  // handle is open.
  HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null.
  if (file == INVALID_HANDLE_VALUE) {
    KVError("fail to open:[%s], %d", narrow(m_path).c_str(), static_cast<int>(GetLastError()));
    return false;
  }
  m_fd = reinterpret_cast<FileHandle>(file);
  KVInfo("open fd[%p], %s", file, narrow(m_path).c_str());
  return true;
}

void MemoryFile::close() {
  KVInfo("closing fd[%p], %s", toHandle(m_fd), narrow(m_path).c_str());
  if (CloseHandle(toHandle(m_fd))) {
    m_fd = kInvalidFileHandle;
  } else {
    KVError("fail to close [%s], %d", narrow(m_path).c_str(), static_cast<int>(GetLastError()));
  }
}

// Leaves size untouched on failure, so truncate can preset it with m_size as a fallback.
bool MemoryFile::querySize(size_t& size) const {
  LARGE_INTEGER value;
  if (m_fd == kInvalidFileHandle || !GetFileSizeEx(toHandle(m_fd), &value)) return false;
  size = static_cast<size_t>(value.QuadPart);
  return true;
}

// SetEndOfFile cuts or extends at the file pointer, so the pointer has to be moved to size first.
// This also leaves the pointer there, which is why zeroFillFile sets its own start.
bool MemoryFile::ftruncate(size_t size) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(toHandle(m_fd), distance, nullptr, FILE_BEGIN)) {
    KVError("fail to SetFilePointer:%d", static_cast<int>(GetLastError()));
    return false;
  }
  if (!SetEndOfFile(toHandle(m_fd))) {
    KVError("fail to SetEndOfFile:%d", static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

// Writes length zero bytes from offset from in pieces of up to 4096: 10000 bytes go out as 4096,
// 4096 and 1808. A length of 0 only moves the file pointer; truncate passes that for the first
// half when growing by a single page.
bool MemoryFile::zeroFillFile(size_t from, size_t length) {
  HANDLE file = toHandle(m_fd);
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(from);
  if (!SetFilePointerEx(file, distance, nullptr, FILE_BEGIN)) {
    KVError("fail to lseek fd[%p], error:%d", file, static_cast<int>(GetLastError()));
    return false;
  }
  while (length > 0) {
    // The piece is at most 4096, so the cast to DWORD loses nothing.
    const DWORD piece = static_cast<DWORD>(length < sizeof(kZeros) ? length : sizeof(kZeros));
    DWORD written = 0;
    if (!WriteFile(file, kZeros, piece, &written, nullptr) || written != piece) {
      KVError("fail to write fd[%p], error:%d", file, static_cast<int>(GetLastError()));
      return false;
    }
    length -= piece;
  }
  return true;
}

bool MemoryFile::mmap() {
  // Zero for both size words means the file's current length. An empty file cannot be mapped this
  // way, so reloadFromFile grows it to a page first.
  HANDLE mapping = CreateFileMappingW(toHandle(m_fd), nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (!mapping) {
    KVError("fail to CreateFileMapping [%s], %d", narrow(m_path).c_str(),
            static_cast<int>(GetLastError()));
    return false;
  }
  // Stored before the view is made, so that after a failed MapViewOfFile unmapView can still close
  // the object. truncate and reloadFromFile both rely on this.
  m_mapping = reinterpret_cast<intptr_t>(mapping);
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!view) {
    KVError("fail to mmap [%s], %d", narrow(m_path).c_str(), static_cast<int>(GetLastError()));
    return false;
  }
  m_view = static_cast<uint8_t*>(view);
  return true;
}

void MemoryFile::unmapView() {
  if (m_view) {
    if (!UnmapViewOfFile(m_view)) {
      KVError("fail to munmap [%s], %d", narrow(m_path).c_str(), static_cast<int>(GetLastError()));
    }
    m_view = nullptr;
  }
  // Tested apart from m_view, since mmap may have made the object and then failed to map it.
  if (m_mapping) {
    CloseHandle(reinterpret_cast<HANDLE>(m_mapping));
    m_mapping = 0;
  }
}

bool MemoryFile::msync(bool synchronous) {
  if (!m_view) return false;
  // FlushViewOfFile starts writing the dirty pages but does not wait for the disk;
  // FlushFileBuffers below does, and it runs only for a synchronous call.
  if (!FlushViewOfFile(m_view, m_size)) {
    KVError("fail to FlushViewOfFile [%s]:%d", narrow(m_path).c_str(),
            static_cast<int>(GetLastError()));
    return false;
  }
  if (synchronous && !FlushFileBuffers(toHandle(m_fd))) {
    KVError("fail to FlushFileBuffers [%s]:%d", narrow(m_path).c_str(),
            static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

bool mkPath(const std::u16string& path) {
  size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && path[pos] == u'\\') ++pos;
    if (pos >= path.size()) break;
    while (pos < path.size() && path[pos] != u'\\') ++pos;
    // Each prefix starts at 0, so C:\a\b is checked as C:, then C:\a, then C:\a\b, and a parent
    // exists before its child is made.
    const std::u16string prefix = path.substr(0, pos);
    DWORD attributes = GetFileAttributesW(prefix.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (!CreateDirectoryW(prefix.c_str(), nullptr)) {
        KVError("fail to create dir:%s, %d", narrow(path).c_str(),
                static_cast<int>(GetLastError()));
        return false;
      }
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      KVError("%s attribute:%d not a directry", narrow(path).c_str(), static_cast<int>(attributes));
      return false;
    }
  }
  return true;
}

}  // namespace pavoke::qvkv
