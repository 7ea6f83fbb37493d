// A counting lock over byte 0 of an open file, shared for readers and exclusive for
// writers. It nests within one process and calls the system only on the outermost
// transitions, including turning a shared holding into an exclusive one and back.
#pragma once

#include <cstddef>

#include "QVKV/Core/FileHandle.h"

namespace pavoke::qvkv {

enum class LockType { kShared, kExclusive };

class InterProcessLock {
 public:
  explicit InterProcessLock(FileHandle handle) : m_handle(handle) {}
  InterProcessLock(const InterProcessLock&) = delete;
  InterProcessLock& operator=(const InterProcessLock&) = delete;

  // Waits as long as needed; false for an invalid handle or a failed system lock.
  bool lock(LockType type);
  // Gives one holding back; false when none of the type is held.
  bool unlock(LockType type);

  size_t sharedCount() const { return m_sharedCount; }
  size_t exclusiveCount() const { return m_exclusiveCount; }

 private:
  bool platformLock(LockType type, bool wait, bool unlockFirst);
  bool platformUnLock(bool unlockToShared);

  FileHandle m_handle;
  size_t m_sharedCount = 0;
  size_t m_exclusiveCount = 0;
};

// A handle of one lock type on an InterProcessLock; disabled handles do nothing.
class InterProcessLockHandle {
 public:
  InterProcessLockHandle(InterProcessLock* lock, LockType type) : m_lock(lock), m_type(type) {}
  void setEnable(bool enabled) { m_enabled = enabled; }
  void lock() {
    if (m_enabled) m_lock->lock(m_type);
  }
  void unlock() {
    if (m_enabled) m_lock->unlock(m_type);
  }

 private:
  InterProcessLock* m_lock;
  LockType m_type;
  bool m_enabled = false;
};

}  // namespace pavoke::qvkv
