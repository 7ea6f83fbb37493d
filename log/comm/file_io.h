// Files of the logger, opened through UTF-8 paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kesk::comm {

// An open file. The log files are written through this interface so that a test can hand in
// a file that refuses a write.
class LogFile {
 public:
  virtual ~LogFile() = default;
  // The position, or -1 when it cannot be read.
  virtual int64_t Tell() = 0;
  // True when all `len` bytes were written.
  virtual bool Write(const void* data, size_t len) = 0;
  // Bytes read; 0 at the end or on an error.
  virtual size_t Read(void* data, size_t len) = 0;
  // Cuts (or extends) the file to `size` bytes.
  virtual bool Truncate(int64_t size) = 0;
  virtual bool SeekEnd() = 0;
  // Moves the position for the next read; appended writes still go to the end.
  virtual bool Seek(int64_t pos) = 0;
  // The system's code of the last failure.
  virtual int Error() const = 0;
};

// kAppend also reads, so a file's tail can be checked before it is appended to.
enum class FileMode { kAppend, kRead };

// Null when the file cannot be opened; then `error` holds the system's code.
std::unique_ptr<LogFile> OpenLogFile(const std::string& utf8_path, FileMode mode, int* error);

// The system's text for an error code of OpenLogFile or LogFile::Error.
std::string ErrorText(int error);

}  // namespace kesk::comm
