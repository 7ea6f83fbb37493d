// A file mapped read-write into memory, shared with the file on disk, so that what a process
// wrote there is found again after it died.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kesk::comm {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the whole file at `utf8_path`. A missing file is created, and a shorter one
  // extended, to `min_size` zero bytes first, so at least `min_size` bytes are always mapped.
  bool Open(const std::string& utf8_path, size_t min_size);
  void Close();

  bool is_open() const { return data_ != nullptr; }
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* file_ = nullptr;     // the system's file handle
  void* mapping_ = nullptr;  // the system's mapping handle, where there is one
};

}  // namespace kesk::comm
