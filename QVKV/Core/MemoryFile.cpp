#include "QVKV/Core/MemoryFile.h"

#include <algorithm>

#include "QVKV/Core/InterProcessLock.h"
#include "QVKV/Core/KVLog.h"
#include "QVKV/Core/WriteStep.h"
#include "QVKV/Core/detail/Utf.h"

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
  const size_t newSize = roundToPages(size);
  size_t onDisk = m_size;
  querySize(onDisk);
  if (newSize > onDisk) {
    // The new space is written before it is mapped: a full disk fails here, never as a fault
    // on a page of the mapping, and a kill leaves no hole behind the old end.
    const size_t half = (newSize - onDisk) / 2 / pageSize() * pageSize();
    bool filled = zeroFillFile(onDisk, half);
    if (filled) passWriteStep(WriteStep::kGrowFilled);
    filled = filled && zeroFillFile(onDisk + half, newSize - onDisk - half);
    if (!filled) {
      KVError("fail to zeroFile [%s] to size %zu", utf16ToUtf8(m_path).c_str(), newSize);
      ftruncate(onDisk);
      return false;
    }
  }
  // Never shorter than the file: another process may have grown it and map all of it.
  // The new view replaces the old one only once it exists.
  uint8_t* const oldView = m_view;
  const intptr_t oldMapping = m_mapping;
  const size_t oldSize = m_size;
  m_view = nullptr;
  m_mapping = 0;
  m_size = std::max(newSize, onDisk);
  const bool mapped = mmap();
  uint8_t* const newView = m_view;
  const intptr_t newMapping = m_mapping;
  const size_t newMapped = m_size;
  if (!mapped) {
    unmapView();  // a mapping object made before the view failed
    m_view = oldView;
    m_mapping = oldMapping;
    m_size = oldSize;
    if (newSize > onDisk) ftruncate(onDisk);
    return false;
  }
  m_view = oldView;
  m_mapping = oldMapping;
  m_size = oldSize;
  unmapView();
  m_view = newView;
  m_mapping = newMapping;
  m_size = newMapped;
  passWriteStep(WriteStep::kGrowMapped);
  return true;
}

bool MemoryFile::grow(size_t size) {
  if (m_fd == kInvalidFileHandle) return false;
  InterProcessLock sizing(m_fd);
  sizing.lock(LockType::kExclusive);
  const bool grown = truncate(size);
  sizing.unlock(LockType::kExclusive);
  return grown;
}

void MemoryFile::unmapAndClose() {
  unmapView();
  if (m_fd != kInvalidFileHandle) close();
  m_size = 0;
}

}  // namespace pavoke::qvkv
