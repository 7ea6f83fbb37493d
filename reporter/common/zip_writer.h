// An archive in the plain PKWARE zip layout built in memory: raw deflate at level 9 from
// zlib, no ZIP64, no data descriptors, no extra fields, every entry dated 1 January 1980.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pavoke::reporter {

class ZipWriter {
 public:
  // Compresses and appends one entry; an empty entry is stored. Every '\' of the name
  // becomes '/'; a name ending in '/' is marked as a folder. False on a compression error or
  // a name of more than 65535 bytes (its length field has 16 bits), with the writer unchanged.
  bool AddEntry(const void* data, size_t size, std::string_view name);
  // False when there is no entry (output untouched); otherwise the output is replaced by the
  // archive, and with `reset` the writer is emptied.
  bool Finish(std::string& output, bool reset);
  void Reset();

  int entry_count() const { return count_; }

 private:
  std::string local_;
  std::string central_;
  int count_ = 0;
};

}  // namespace pavoke::reporter
