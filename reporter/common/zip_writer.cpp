/*
 * Builds a zip archive in memory from two growing strings. AddEntry compresses the data, then
 * appends a local header with the packed bytes to one string and the matching directory record to
 * the other. Finish joins the two and adds the end record, which says where the directory starts.
 * Both strings and the count must change together, so everything that can fail in AddEntry comes
 * before the first append. Finish without a reset leaves them in place, and more entries can
 * follow.
 */
#include "reporter/common/zip_writer.h"

#include <zlib.h>

#include <algorithm>

namespace pavoke::reporter {
namespace {

constexpr uint16_t kVersion = 20;
constexpr uint16_t kDate1980 = 0x0021;  // 1 January 1980 in the DOS date layout
constexpr size_t kChunk = 4096;

// Writes the low byte first whatever the machine's byte order, as zip demands: Put32 of 0x04034B50
// gives the bytes 50 4B 03 04.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool Deflate(const uint8_t* data, size_t size, std::string& out) {
  z_stream z{};
  // Negative window bits ask zlib for a raw deflate stream without its own header and checksum,
  // the form a zip entry holds.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  size_t fed = 0;
  unsigned char chunk[kChunk];
  for (;;) {
    if (z.avail_in == 0 && fed < size) {
      // The avail_in field of zlib is narrower than size_t on 64-bit systems, so large input is
      // fed in parts of at most 1 GiB.
      const size_t take = std::min<size_t>(size - fed, 0x40000000);
      z.next_in = const_cast<Bytef*>(data + fed);
      z.avail_in = static_cast<uInt>(take);
      fed += take;
    }
    z.next_out = chunk;
    z.avail_out = kChunk;
    // Z_FINISH is passed only when all input has been fed and consumed. For 10 bytes the first
    // round takes them with Z_NO_FLUSH, and the rounds after it finish the stream until
    // Z_STREAM_END.
    const int flush = (fed == size && z.avail_in == 0) ? Z_FINISH : Z_NO_FLUSH;
    const int rc = deflate(&z, flush);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      deflateEnd(&z);
      return false;
    }
    out.append(reinterpret_cast<const char*>(chunk), kChunk - z.avail_out);
    if (rc == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return true;
}

// The checksum covers the uncompressed bytes, and is carried from one part to the next.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    const uInt take = static_cast<uInt>(std::min<size_t>(size, 0x40000000));
    crc = crc32(crc, data, take);
    data += take;
    size -= take;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

bool ZipWriter::AddEntry(const void* data, size_t size, std::string_view name) {
  // The name's length has a 16-bit field in both headers.
  if (name.size() > 0xFFFF) return false;
  std::string stored(name);
  std::replace(stored.begin(), stored.end(), '\\', '/');
  // Tested after the replacement, so "logs\" counts as a folder too; 0x10 is the DOS directory
  // attribute.
  const uint32_t attributes = !stored.empty() && stored.back() == '/' ? 0x10 : 0;

  uint16_t method = 0;
  uint32_t crc = 0;
  std::string packed;
  // An empty entry keeps method 0 and checksum 0, and its data pointer is never read, so it may be
  // null.
  if (size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!Deflate(bytes, size, packed)) return false;
    method = 8;
    crc = Crc32(bytes, size);
  }
  // Taken before the header is appended, since the directory must point at the header's first
  // byte. After one entry with a 5-byte name and 20 packed bytes the next offset is 30 + 5 + 20 =
  // 55.
  const uint32_t offset = static_cast<uint32_t>(local_.size());

  Put32(local_, 0x04034B50);
  Put16(local_, kVersion);
  Put16(local_, 0);  // flags: the names are UTF-8 but are not marked so
  Put16(local_, method);
  Put16(local_, 0);
  Put16(local_, kDate1980);
  Put32(local_, crc);
  Put32(local_, static_cast<uint32_t>(packed.size()));
  Put32(local_, static_cast<uint32_t>(size));
  Put16(local_, static_cast<uint32_t>(stored.size()));
  Put16(local_, 0);
  local_ += stored;
  local_ += packed;

  Put32(central_, 0x02014B50);
  Put16(central_, kVersion);
  Put16(central_, kVersion);
  Put16(central_, 0);
  Put16(central_, method);
  Put16(central_, 0);
  Put16(central_, kDate1980);
  Put32(central_, crc);
  Put32(central_, static_cast<uint32_t>(packed.size()));
  Put32(central_, static_cast<uint32_t>(size));
  Put16(central_, static_cast<uint32_t>(stored.size()));
  Put16(central_, 0);
  Put16(central_, 0);
  Put16(central_, 0);
  Put16(central_, 0);
  Put32(central_, attributes);
  Put32(central_, offset);
  central_ += stored;
  ++count_;
  return true;
}

bool ZipWriter::Finish(std::string& output, bool reset) {
  if (count_ == 0) return false;
  std::string end;
  Put32(end, 0x06054B50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<uint32_t>(count_));
  Put16(end, static_cast<uint32_t>(count_));
  Put32(end, static_cast<uint32_t>(central_.size()));
  // The directory follows directly after the local part, so that part's length is the directory's
  // offset.
  Put32(end, static_cast<uint32_t>(local_.size()));
  Put16(end, 0);
  std::string archive;
  archive.reserve(local_.size() + central_.size() + end.size());
  archive += local_;
  archive += central_;
  archive += end;
  output = std::move(archive);
  if (reset) Reset();
  return true;
}

void ZipWriter::Reset() {
  local_.clear();
  central_.clear();
  count_ = 0;
}

}  // namespace pavoke::reporter
