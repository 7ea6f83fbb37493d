/*
 * Tries a shared and then an exclusive lock on byte 0 through a handle of its own, without
 * waiting.
 */
#include "QVKV/Core/tests/peer/probe.h"

#include "platform/win32.h"

namespace pavoke::qvkv::testing {

ProbeResult probeLock(const std::string& path) {
  ProbeResult result;
  // Each byte becomes one UTF-16 unit, so the path has to be ASCII.
  std::u16string wide(path.begin(), path.end());
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return result;
  result.opened = true;
  for (bool exclusive : {false, true}) {
    OVERLAPPED range{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(file, flags, 0, 1, 0, &range)) {
      (exclusive ? result.exclusive : result.shared) = true;
      OVERLAPPED again{};
      // The shared lock must go before the exclusive try, which would otherwise fail against this
      // handle's own lock.
      UnlockFileEx(file, 0, 1, 0, &again);
    }
  }
  CloseHandle(file);
  return result;
}

}  // namespace pavoke::qvkv::testing
