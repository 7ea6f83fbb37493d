/*
 * Builds a package in memory in two stages. AddFile packs each file's bytes at once, in chunks
 * when compression is asked for, and keeps the result in a pending list. Finish lays that list out
 * behind a blank header, appends the entry and name tables, and fills in the header last, when the
 * offsets and sizes are known. Table order is the order of adding, and a replacement takes over
 * the place of the file it replaces.
 */
#include "ui/UiLib/Core/resources/res_package_writer.h"

#include <zlib.h>

#include <algorithm>

#include "ui/UiLib/Core/resources/detail/package_codec.h"
#include "ui/UiLib/Core/resources/res_package.h"

namespace zp {

using detail::Put32;
using detail::Put64;

namespace {

// Stored with each entry and reported by the reader, which never checks it.
uint64_t ContentHash(const std::vector<uint8_t>& data) {
  // The cast loses nothing because AddFile turns away files of 4 GiB or more before it hashes.
  // Empty data gives CRC 0 and Adler 1, so its hash is 1.
  const auto length = static_cast<uInt>(data.size());
  const uint64_t crc = crc32(crc32(0, nullptr, 0), data.data(), length);
  const uint64_t adler = adler32(adler32(0, nullptr, 0), data.data(), length);
  return crc << 32 | adler;
}

// A table compressed when that makes it smaller, else as it is.
std::vector<uint8_t> PackTable(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> packed;
  // The empty check comes first because raw.size() - 1 would wrap round to a huge limit. The limit
  // of one byte less than the input means a result of equal size counts as no gain.
  if (!raw.empty() && detail::CompressInto(raw.data(), raw.size(), raw.size() - 1, packed)) {
    return packed;
  }
  return raw;
}

}  // namespace

PackageWriter::PackageWriter(uint32_t default_chunk_size, uint32_t flags)
    : chunk_size_(std::max(default_chunk_size, kMinChunkSize)), flags_(flags) {}

std::vector<uint8_t> PackageWriter::PackChunks(const std::vector<uint8_t>& data, uint32_t chunk,
                                               bool& compressed) const {
  // Rounds up, so 9000 bytes in chunks of 4096 give 3 chunks of 4096, 4096 and 808 bytes. The
  // caller must pass neither empty data nor a chunk of 0.
  const size_t n = (data.size() + chunk - 1) / chunk;
  compressed = true;
  std::vector<uint8_t> out;
  // A single chunk has no offset table in front, and only here can the whole file fall back to
  // stored.
  if (n == 1) {
    if (!detail::CompressInto(data.data(), data.size(), data.size() - 1, out)) {
      compressed = false;
      return data;
    }
    detail::Transform(out.data(), out.size());
    return out;
  }
  // The offset table first, filled in once the chunks are written.
  out.resize(n * 4);
  std::vector<uint8_t> piece;
  for (size_t i = 0; i < n; ++i) {
    // Offsets count from the start of the packed data, table included, so with 3 chunks the first
    // offset is 12.
    Put32(out.data() + 4 * i, static_cast<uint32_t>(out.size()));
    const size_t begin = i * chunk;
    const size_t bytes = std::min<size_t>(chunk, data.size() - begin);
    if (detail::CompressInto(data.data() + begin, bytes, bytes - 1, piece)) {
      detail::Transform(piece.data(), piece.size());
      out.insert(out.end(), piece.begin(), piece.end());
    } else {
      // A chunk that does not shrink goes in raw and untransformed. It then takes its full length,
      // while a compressed one is at least a byte shorter.
      out.insert(out.end(), data.begin() + begin, data.begin() + begin + bytes);
    }
  }
  return out;
}

bool PackageWriter::AddFile(const std::u16string& name, const std::vector<uint8_t>& data,
                            bool compress, uint32_t chunk_size) {
  if (name.empty() || name.find(u'\n') != std::u16string::npos ||
      data.size() >= uint64_t{1} << 32) {
    return false;
  }
  Pending file;
  file.name = name;
  file.hash = NameHash(name);
  file.size = static_cast<uint32_t>(data.size());
  // The entry keeps 0 for "use the default"; the header carries the default that the chunks were
  // cut with.
  file.chunk_size = chunk_size;
  file.content_hash = ContentHash(data);
  file.flags = 0;
  const uint32_t chunk = chunk_size ? chunk_size : chunk_size_;
  bool compressed = false;
  if (compress && !data.empty()) {
    file.packed = PackChunks(data, chunk, compressed);
  } else {
    file.packed = data;
  }
  if (compressed) file.flags |= kFlagCompressed;
  // Packing can add to the size through the offset table, so the result is tested again before its
  // size is cut to 32 bits.
  if (file.packed.size() >= uint64_t{1} << 32) return false;
  auto same = std::find_if(files_.begin(), files_.end(),
                           [&](const Pending& p) { return p.hash == file.hash; });
  if (same != files_.end()) {
    *same = std::move(file);
  } else {
    files_.push_back(std::move(file));
  }
  return true;
}

std::vector<uint8_t> PackageWriter::Finish() const {
  std::vector<uint8_t> out(kHeaderSize, 0);
  std::vector<uint8_t> entries(files_.size() * kEntrySize, 0);
  std::vector<uint8_t> names;
  for (size_t i = 0; i < files_.size(); ++i) {
    const Pending& f = files_[i];
    uint8_t* e = entries.data() + i * kEntrySize;
    // The offset is taken before the data is appended, so it is where this entry's bytes begin.
    Put64(e, out.size());
    Put64(e + 8, f.hash);
    Put32(e + 16, static_cast<uint32_t>(f.packed.size()));
    Put32(e + 20, f.size);
    Put32(e + 24, f.flags);
    Put32(e + 28, f.chunk_size);
    Put64(e + 32, f.content_hash);
    Put32(e + 40, static_cast<uint32_t>(f.packed.size()));
    out.insert(out.end(), f.packed.begin(), f.packed.end());
    // Names are UTF-16, low byte first, each ended by a line feed. That is why AddFile refuses a
    // name that holds one.
    for (char16_t unit : f.name + u'\n') {
      names.push_back(static_cast<uint8_t>(unit));
      names.push_back(static_cast<uint8_t>(unit >> 8));
    }
  }
  const std::vector<uint8_t> packed_entries = PackTable(entries);
  const std::vector<uint8_t> packed_names = PackTable(names);
  const uint64_t entry_offset = out.size();
  out.insert(out.end(), packed_entries.begin(), packed_entries.end());
  const uint64_t name_offset = out.size();
  out.insert(out.end(), packed_names.begin(), packed_names.end());

  // Taken only after the last insert, since growing the vector can move its storage.
  uint8_t* h = out.data();
  const char magic[] = "zkmt1000";
  std::copy_n(magic, 8, h);
  Put32(h + 8, kHeaderSize);
  Put32(h + 12, static_cast<uint32_t>(files_.size()));
  Put64(h + 16, entry_offset);
  Put64(h + 24, name_offset);
  Put32(h + 32, static_cast<uint32_t>(packed_entries.size()));
  Put32(h + 36, static_cast<uint32_t>(packed_names.size()));
  // The name table's unpacked size needs a field of its own; the entry table's follows from the
  // file count times the entry size.
  Put32(h + 40, static_cast<uint32_t>(names.size()));
  Put32(h + 44, chunk_size_);
  Put32(h + 48, flags_);
  Put32(h + 52, kEntrySize);
  return out;
}

}  // namespace zp
