/*
 * Carries out MemoryFile's file and mapping work with POSIX calls, and creates folder paths. open
 * supplies the descriptor that sizing, zero filling and mapping then use. The platform-independent
 * MemoryFile code sets m_size before calling mmap, and unmapView and msync work on that same
 * length, so the two must stay in step. Failures are logged with errno.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "QVKV/Core/KVLog.h"
#include "QVKV/Core/MemoryFile.h"
#include "QVKV/Core/NativePath_p.h"

namespace pavoke::qvkv {

namespace {

void* asPointer(FileHandle fd) { return reinterpret_cast<void*>(fd); }

const uint8_t kZeros[4096] = {};

}  // namespace

size_t pageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

bool MemoryFile::open() {
  if (m_fd != kInvalidFileHandle) return true;
  // O_CREAT leaves a new file empty; reloadFromFile then grows it to one page, since mmap refuses
  // a length of 0. O_CLOEXEC keeps the descriptor out of programs started through exec.
  int fd = ::open(nativePath(m_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    KVError("fail to open:[%s], %d", nativePath(m_path).c_str(), errno);
    return false;
  }
  m_fd = fd;
  KVInfo("open fd[%p], %s", asPointer(m_fd), nativePath(m_path).c_str());
  return true;
}

void MemoryFile::close() {
  KVInfo("closing fd[%p], %s", asPointer(m_fd), nativePath(m_path).c_str());
  if (::close(static_cast<int>(m_fd)) == 0) {
    m_fd = kInvalidFileHandle;
  } else {
    KVError("fail to close [%s], %d", nativePath(m_path).c_str(), errno);
  }
}

// Leaves size untouched on failure, so truncate can preset it with m_size as a fallback.
bool MemoryFile::querySize(size_t& size) const {
  struct stat st {};
  if (m_fd == kInvalidFileHandle || fstat(static_cast<int>(m_fd), &st) != 0) return false;
  size = static_cast<size_t>(st.st_size);
  return true;
}

bool MemoryFile::ftruncate(size_t size) {
  if (::ftruncate(static_cast<int>(m_fd), static_cast<off_t>(size)) != 0) {
    KVError("fail to SetEndOfFile:%d", errno);
    return false;
  }
  return true;
}

// Writes real zeros rather than extending the file, so the disk space is claimed here. 10000 bytes
// go out as 4096, 4096 and 1808.
bool MemoryFile::zeroFillFile(size_t from, size_t length) {
  const int fd = static_cast<int>(m_fd);
  if (lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) {
    KVError("fail to lseek fd[%p], error:%d", asPointer(m_fd), errno);
    return false;
  }
  while (length > 0) {
    const size_t piece = length < sizeof(kZeros) ? length : sizeof(kZeros);
    ssize_t written = ::write(fd, kZeros, piece);
    // A signal arrived before anything was written, so the same piece is tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written != static_cast<ssize_t>(piece)) {
      KVError("fail to write fd[%p], error:%d", asPointer(m_fd), errno);
      return false;
    }
    length -= piece;
  }
  return true;
}

// Maps m_size bytes; MAP_SHARED makes stores visible to other processes that map the file. On
// failure m_view keeps its former value.
bool MemoryFile::mmap() {
  void* view =
      ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(m_fd), 0);
  if (view == MAP_FAILED) {
    KVError("fail to mmap [%s], %d", nativePath(m_path).c_str(), errno);
    return false;
  }
  m_view = static_cast<uint8_t*>(view);
  return true;
}

// Needs the m_size the view was mapped with, which is why truncate puts the old size back before
// calling it.
void MemoryFile::unmapView() {
  if (!m_view) return;
  if (::munmap(m_view, m_size) != 0) {
    KVError("fail to munmap [%s], %d", nativePath(m_path).c_str(), errno);
  }
  m_view = nullptr;
}

bool MemoryFile::msync(bool synchronous) {
  if (!m_view) return false;
  if (::msync(m_view, m_size, synchronous ? MS_SYNC : MS_ASYNC) != 0) {
    KVError("fail to FlushViewOfFile [%s]:%d", nativePath(m_path).c_str(), errno);
    return false;
  }
  // MS_SYNC covers the mapped pages; fsync also waits for the file's metadata, such as a changed
  // length.
  if (synchronous && fsync(static_cast<int>(m_fd)) != 0) {
    KVError("fail to FlushFileBuffers [%s]:%d", nativePath(m_path).c_str(), errno);
    return false;
  }
  return true;
}

bool mkPath(const std::u16string& path) {
  const std::string native = nativePath(path);
  size_t pos = 0;
  while (pos < native.size()) {
    while (pos < native.size() && native[pos] == '/') ++pos;
    if (pos >= native.size()) break;
    while (pos < native.size() && native[pos] != '/') ++pos;
    // The prefix starts at 0 and so keeps a leading slash: /a/b is checked as /a, then /a/b.
    const std::string prefix = native.substr(0, pos);
    struct stat st {};
    if (stat(prefix.c_str(), &st) != 0) {
      // EEXIST is accepted because another process may create the folder between stat and mkdir.
      if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
        KVError("fail to create dir:%s, %d", native.c_str(), errno);
        return false;
      }
    } else if (!S_ISDIR(st.st_mode)) {
      KVError("%s attribute:%d not a directry", native.c_str(), static_cast<int>(st.st_mode));
      return false;
    }
  }
  return true;
}

}  // namespace pavoke::qvkv
