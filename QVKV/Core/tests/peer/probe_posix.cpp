/*
 * Tries a shared and then an exclusive lock on byte 0 through a descriptor of its own, releasing
 * each at once.
 */
#include <fcntl.h>
#include <unistd.h>

#include "QVKV/Core/tests/peer/probe.h"

namespace pavoke::qvkv::testing {

ProbeResult probeLock(const std::string& path) {
  ProbeResult result;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return result;
  result.opened = true;
  for (bool exclusive : {false, true}) {
    // Zeroing also clears l_pid, which must be 0 for F_OFD_SETLK.
    struct flock range {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) {
      (exclusive ? result.exclusive : result.shared) = true;
      range.l_type = F_UNLCK;
      fcntl(fd, F_OFD_SETLK, &range);
    }
  }
  close(fd);
  return result;
}

}  // namespace pavoke::qvkv::testing
