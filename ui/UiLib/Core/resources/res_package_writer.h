// Makes a new resource package in memory, as a package producer must: entries in data-offset
// order from the end of the header, each compressed in chunks when that makes it smaller
// (else stored), the entry table and then the name table after the last entry's data, each
// zlib-compressed when that makes it smaller, and the header written last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp {

class PackageWriter {
 public:
  static constexpr uint32_t kDefaultChunkSize = 262144;

  // default_chunk_size below 4096 is raised to 4096.
  explicit PackageWriter(uint32_t default_chunk_size = kDefaultChunkSize, uint32_t flags = 1);

  // Adds a file, or replaces the one of the same name (as the name hash sees it). With
  // `compress` the file is compressed in chunks of `chunk_size` (0: the default) unless a
  // one-chunk file does not become smaller, which is then stored. False for a name holding
  // a line feed, an empty name, or a file of 4 GiB or more.
  bool AddFile(const std::u16string& name, const std::vector<uint8_t>& data, bool compress,
               uint32_t chunk_size = 0);

  size_t FileCount() const { return files_.size(); }

  // The whole package.
  std::vector<uint8_t> Finish() const;

 private:
  struct Pending {
    std::u16string name;
    uint64_t hash;
    uint32_t size;
    uint32_t flags;
    uint32_t chunk_size;
    uint64_t content_hash;
    std::vector<uint8_t> packed;
  };
  std::vector<uint8_t> PackChunks(const std::vector<uint8_t>& data, uint32_t chunk,
                                  bool& compressed) const;

  uint32_t chunk_size_;
  uint32_t flags_;
  std::vector<Pending> files_;
};

}  // namespace zp
