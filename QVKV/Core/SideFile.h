// Whole files beside a store's two files: the rewrite journal and the copies of files
// moved aside. Written with ordinary writes, so a full disk shows as a failed write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "QVKV/Core/FileHandle.h"

namespace pavoke::qvkv {

class SideFile {
 public:
  // Creates the file, or empties an existing one; failures are logged.
  explicit SideFile(const std::u16string& path);
  ~SideFile();
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  bool isOpen() const { return m_fd != kInvalidFileHandle; }
  bool append(const void* data, size_t length);
  // Flushes the file's buffers to disk.
  bool sync();

  // The whole content; false when the file does not exist or cannot be read.
  static bool read(const std::u16string& path, std::string& content);
  // True also when there was nothing to remove.
  static bool remove(const std::u16string& path);

 private:
  std::u16string m_path;
  FileHandle m_fd = kInvalidFileHandle;
};

}  // namespace pavoke::qvkv
