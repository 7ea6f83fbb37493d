/*
 * Counts nested shared and exclusive holdings and calls the platform lock only when the state the
 * system sees has to change. A count changes only after the system call succeeded. The counts are
 * plain fields, so threads that share one object must take turns by other means.
 */
#include "QVKV/Core/InterProcessLock.h"

namespace pavoke::qvkv {

bool InterProcessLock::lock(LockType type) {
  if (m_handle == kInvalidFileHandle) return false;
  bool unlockFirst = false;
  if (type == LockType::kShared) {
    if (m_sharedCount > 0 || m_exclusiveCount > 0) {
      ++m_sharedCount;
      return true;
    }
  } else {
    if (m_exclusiveCount > 0) {
      ++m_exclusiveCount;
      return true;
    }
    // The platform code gives up the shared lock first, so another holder may get in before the
    // exclusive one is granted.
    unlockFirst = m_sharedCount > 0;
  }
  if (!platformLock(type, true, unlockFirst)) return false;
  ++(type == LockType::kShared ? m_sharedCount : m_exclusiveCount);
  return true;
}

bool InterProcessLock::unlock(LockType type) {
  if (m_handle == kInvalidFileHandle) return false;
  bool unlockToShared = false;
  if (type == LockType::kShared) {
    if (m_sharedCount == 0) return false;
    if (m_sharedCount > 1 || m_exclusiveCount > 0) {
      --m_sharedCount;
      return true;
    }
  } else {
    if (m_exclusiveCount == 0) return false;
    if (m_exclusiveCount > 1) {
      --m_exclusiveCount;
      return true;
    }
    // Shared holdings that remain turn the last exclusive unlock into a step down.
    unlockToShared = m_sharedCount > 0;
  }
  if (!platformUnLock(unlockToShared)) return false;
  --(type == LockType::kShared ? m_sharedCount : m_exclusiveCount);
  return true;
}

}  // namespace pavoke::qvkv
