// Test helper: the raw deflate stream the logger writes for a block (level 9, window bits
// -15, each line sync-flushed, never finished), made independently of the writer.
#pragma once

#include <string>
#include <vector>

#include <zlib.h>

namespace pavoke::testing {

inline std::string SyncFlushedDeflate(const std::vector<std::string>& lines) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out;
  for (const auto& line : lines) {
    char chunk[8192];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(line.data()));
    zs.avail_in = static_cast<uInt>(line.size());
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof(chunk);
    deflate(&zs, Z_SYNC_FLUSH);
    out.append(chunk, sizeof(chunk) - zs.avail_out);
  }
  deflateEnd(&zs);
  return out;
}

}  // namespace pavoke::testing
