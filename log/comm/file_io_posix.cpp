/*
 * Implements the logger's open file over a POSIX descriptor. OpenLogFile turns a path and a mode
 * into a PosixFile, which owns the descriptor until its destructor closes it. A failing call
 * stores errno in error_ and a later success leaves it there, so Error() is meaningful right after
 * a failure.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/comm/file_io.h"

namespace kesk::comm {
namespace {

class PosixFile : public LogFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(fd_); }

  int64_t Tell() override {
    const off_t pos = lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) error_ = errno;
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
  }

  bool Write(const void* data, size_t len) override {
    const auto* p = static_cast<const char*>(data);
    // write() may take fewer bytes than asked, so the loop goes on with the rest; a call
    // interrupted by a signal (EINTR) is repeated.
    while (len > 0) {
      const ssize_t n = write(fd_, p, len);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A return of 0 sets no errno, so EIO is reported for it. Bytes written by earlier rounds
        // stay in the file.
        error_ = n < 0 ? errno : EIO;
        return false;
      }
      p += n;
      len -= static_cast<size_t>(n);
    }
    return true;
  }

  size_t Read(void* data, size_t len) override {
    ssize_t n;
    do {
      n = read(fd_, data, len);
    } while (n < 0 && errno == EINTR);
    if (n < 0) error_ = errno;
    return n < 0 ? 0 : static_cast<size_t>(n);
  }

  bool Truncate(int64_t size) override {
    if (ftruncate(fd_, static_cast<off_t>(size)) == 0) return true;
    error_ = errno;
    return false;
  }

  bool SeekEnd() override {
    if (lseek(fd_, 0, SEEK_END) >= 0) return true;
    error_ = errno;
    return false;
  }

  bool Seek(int64_t pos) override {
    if (lseek(fd_, static_cast<off_t>(pos), SEEK_SET) >= 0) return true;
    error_ = errno;
    return false;
  }

  int Error() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<LogFile> OpenLogFile(const std::string& utf8_path, FileMode mode, int* error) {
  // O_APPEND makes the kernel place each write at the current end, wherever Seek has moved the
  // position for reading.
  const int flags =
      mode == FileMode::kAppend ? O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
  const int fd = open(utf8_path.c_str(), flags, 0644);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return nullptr;
  }
  auto file = std::make_unique<PosixFile>(fd);
  // An appended file's position is its end, as with "ab".
  if (mode == FileMode::kAppend) file->SeekEnd();
  return file;
}

std::string ErrorText(int error) { return strerror(error); }

}  // namespace kesk::comm
