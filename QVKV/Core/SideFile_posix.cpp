/*
 * Writes, syncs, reads and removes whole files through POSIX descriptors. The constructor cannot
 * return a failure: it leaves the object closed, and append() and sync() then return false.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "QVKV/Core/KVLog.h"
#include "QVKV/Core/SideFile.h"
#include "QVKV/Core/NativePath_p.h"

namespace pavoke::qvkv {

SideFile::SideFile(const std::u16string& path) : m_path(path) {
  // O_CLOEXEC keeps the descriptor from staying open in a program started by exec.
  const int fd = ::open(nativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    KVError("fail to open:[%s], %d", nativePath(path).c_str(), errno);
    return;
  }
  m_fd = fd;
}

SideFile::~SideFile() {
  if (isOpen()) ::close(static_cast<int>(m_fd));
}

bool SideFile::append(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (isOpen() && length > 0) {
    // A write may take less than asked: if 60 of 100 bytes go, the next round sends the other 40.
    // One interrupted by a signal is repeated.
    const ssize_t written = ::write(static_cast<int>(m_fd), bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      KVError("fail to write [%s], %d", nativePath(m_path).c_str(), errno);
      return false;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return isOpen();
}

bool SideFile::sync() {
  if (!isOpen()) return false;
  if (fsync(static_cast<int>(m_fd)) != 0) {
    KVError("fail to FlushFileBuffers [%s]:%d", nativePath(m_path).c_str(), errno);
    return false;
  }
  return true;
}

bool SideFile::read(const std::u16string& path, std::string& content) {
  const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  content.clear();
  char buffer[16384];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    // After an error content holds what was read so far, so callers have to go by the result.
    if (got < 0) ok = false;
    if (got <= 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return ok;
}

bool SideFile::remove(const std::u16string& path) {
  if (::unlink(nativePath(path).c_str()) == 0 || errno == ENOENT) return true;
  KVError("fail to remove [%s], %d", nativePath(path).c_str(), errno);
  return false;
}

}  // namespace pavoke::qvkv
