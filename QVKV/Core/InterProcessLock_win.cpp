#include "QVKV/Core/InterProcessLock.h"

#include "QVKV/Core/KVLog.h"
#include "platform/win32.h"

namespace pavoke::qvkv {

namespace {

HANDLE toHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The locked range: one byte at offset 0.
BOOL lockByte(HANDLE file, DWORD flags) {
  OVERLAPPED range{};
  return LockFileEx(file, flags, 0, 1, 0, &range);
}

BOOL unlockByte(HANDLE file) {
  OVERLAPPED range{};
  return UnlockFileEx(file, 0, 1, 0, &range);
}

}  // namespace

bool InterProcessLock::platformLock(LockType type, bool wait, bool unlockFirst) {
  HANDLE file = toHandle(m_handle);
  if (unlockFirst) {
    // A shared lock cannot be turned into an exclusive one in place.
    if (!unlockByte(file)) {
      DWORD error = GetLastError();
      if (error != ERROR_NOT_LOCKED) {
        KVError("fail to try unlock first fd=%p, error:%d", file, static_cast<int>(error));
      }
    }
  }
  DWORD flags = type == LockType::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (!wait) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  if (lockByte(file, flags)) return true;
  if (wait) KVError("fail to lock fd=%p, error:%d", file, static_cast<int>(GetLastError()));
  if (unlockFirst && !lockByte(file, 0)) {
    KVError("fail to recover shared-lock fd=%p, error:%d", file, static_cast<int>(GetLastError()));
  }
  return false;
}

bool InterProcessLock::platformUnLock(bool unlockToShared) {
  HANDLE file = toHandle(m_handle);
  if (unlockToShared) {
    // With the range held both exclusively and shared, the first unlock below removes the
    // exclusive lock and leaves the shared one.
    if (!lockByte(file, 0)) {
      KVError("fail to roll back to shared-lock, error:%d", static_cast<int>(GetLastError()));
    }
  }
  if (unlockByte(file)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_NOT_LOCKED) return true;
  KVError("fail to unlock fd=%p, error:%d", file, static_cast<int>(error));
  return false;
}

}  // namespace pavoke::qvkv
