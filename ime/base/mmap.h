// A read-only memory mapping of a whole file.
#pragma once

#include <cstdint>

namespace sorq {

class Mmap {
 public:
  Mmap() = default;
  ~Mmap() { Close(); }
  Mmap(const Mmap&) = delete;
  Mmap& operator=(const Mmap&) = delete;

  // Maps the file named by the UTF-8 `path`, closing any earlier mapping first. An empty
  // file cannot be mapped. For a file of 4 GiB or more, size() holds only the low 32 bits.
  bool Open(const char* path);
  void Close();

  // Null and 0 while closed.
  const char* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  const char* data_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace sorq
