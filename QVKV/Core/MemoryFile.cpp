#include "QVKV/Core/MemoryFile.h"

#include "QVKV/Core/InterProcessLock.h"
#include "QVKV/Core/KVLog.h"
#include "platform/utf.h"

namespace pavoke::qvkv {

MemoryFile::MemoryFile(std::u16string path) : m_path(std::move(path)) { reloadFromFile(); }

MemoryFile::~MemoryFile() { unmapAndClose(); }

size_t MemoryFile::roundToPages(size_t size) {
  const size_t page = pageSize();
  if (size < page || size % page != 0) return (size / page + 1) * page;
  return size;
}

size_t MemoryFile::sizeOnDisk() const {
  size_t size = 0;
  return querySize(size) ? size : 0;
}

void MemoryFile::reloadFromFile() {
  open();
  if (m_fd == kInvalidFileHandle) return;
  InterProcessLock sizing(m_fd);
  sizing.lock(LockType::kExclusive);
  querySize(m_size);
  const size_t page = pageSize();
  if (m_size < page || m_size % page != 0) {
    truncate(roundToPages(m_size));
  } else if (!mmap()) {
    unmapAndClose();
  }
  sizing.unlock(LockType::kExclusive);
}

bool MemoryFile::truncate(size_t size) {
  if (m_fd == kInvalidFileHandle) return false;
  if (size == m_size) return true;
  const size_t oldSize = m_size;
  const size_t newSize = roundToPages(size);
  if (!ftruncate(newSize)) {
    KVError("fail to truncate [%s] to size %zu", platform::Utf16ToUtf8(m_path).c_str(), newSize);
    return false;
  }
  if (newSize > oldSize && !zeroFillFile(oldSize, newSize - oldSize)) {
    KVError("fail to zeroFile [%s] to size %zu", platform::Utf16ToUtf8(m_path).c_str(), newSize);
    return false;
  }
  unmapView();  // the old view, of the old size
  m_size = newSize;
  if (!mmap()) {
    unmapAndClose();
    return false;
  }
  return true;
}

void MemoryFile::unmapAndClose() {
  unmapView();
  if (m_fd != kInvalidFileHandle) close();
  m_size = 0;
}

}  // namespace pavoke::qvkv
