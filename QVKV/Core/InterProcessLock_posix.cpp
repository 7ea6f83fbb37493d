#include <fcntl.h>

#include <cerrno>

#include "QVKV/Core/InterProcessLock.h"
#include "QVKV/Core/KVLog.h"

namespace pavoke::qvkv {

// Open-file-description locks: owned by the open file, like a Windows handle's, so two
// opens of one file exclude each other even within one process. A new lock of the same
// owner replaces its old one, so taking the shared lock while holding the exclusive one
// is the whole roll-back; no unlock may follow it.
namespace {

int setLock(FileHandle fd, short type, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  int rc;
  do {
    rc = fcntl(static_cast<int>(fd), wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

void* asPointer(FileHandle fd) { return reinterpret_cast<void*>(fd); }

}  // namespace

bool InterProcessLock::platformLock(LockType type, bool wait, bool unlockFirst) {
  if (unlockFirst) {
    if (int error = setLock(m_handle, F_UNLCK, false)) {
      KVError("fail to try unlock first fd=%p, error:%d", asPointer(m_handle), error);
    }
  }
  const int error = setLock(m_handle, type == LockType::kExclusive ? F_WRLCK : F_RDLCK, wait);
  if (error == 0) return true;
  if (wait) KVError("fail to lock fd=%p, error:%d", asPointer(m_handle), error);
  if (unlockFirst) {
    if (int recoverError = setLock(m_handle, F_RDLCK, true)) {
      KVError("fail to recover shared-lock fd=%p, error:%d", asPointer(m_handle), recoverError);
    }
  }
  return false;
}

bool InterProcessLock::platformUnLock(bool unlockToShared) {
  if (unlockToShared) {
    if (int error = setLock(m_handle, F_RDLCK, true)) {
      KVError("fail to roll back to shared-lock, error:%d", error);
      return false;
    }
    return true;
  }
  if (int error = setLock(m_handle, F_UNLCK, false)) {
    KVError("fail to unlock fd=%p, error:%d", asPointer(m_handle), error);
    return false;
  }
  return true;
}

}  // namespace pavoke::qvkv
