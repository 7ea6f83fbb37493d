#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "log/comm/mapped_file.h"

namespace kesk::comm {

bool MappedFile::Open(const std::string& utf8_path, size_t min_size) {
  Close();
  const int fd = open(utf8_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  size_t size = std::max(static_cast<size_t>(st.st_size), min_size);
  // Really allocated, not a sparse extension: touching a page the disk has no room for
  // would end the process with SIGBUS.
  if (size == 0 || posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0) {
    close(fd);
    return false;
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);  // the mapping keeps the file
  if (view == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(view);
  size_ = size;
  return true;
}

void MappedFile::Close() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace kesk::comm
