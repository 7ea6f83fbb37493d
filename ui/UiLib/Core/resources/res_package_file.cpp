/*
 * Reads the contents of one opened package entry from a movable position. A stored entry is copied
 * straight from the package's stream. A compressed one validates its chunk layout on construction
 * and records damage as a flag that Read checks; each read then maps the position to chunks and
 * decodes those not yet cached. Chunks read in part stay decoded in memory until the object goes.
 */
#include <algorithm>
#include <cstring>

#include "ui/UiLib/Core/resources/detail/package_codec.h"
#include "ui/UiLib/Core/resources/res_package.h"

namespace zp {

namespace {

// Reads `length` bytes of the package at `offset`; the caller has checked the range.
bool ReadAt(Package* package, uint64_t offset, uint8_t* out, uint32_t length) {
  // A zero-size item would make the stream report 0 items, which the test below takes for failure.
  if (length == 0) return true;
  zpStream* stream = package->Stream();
  // The package's open files share this stream, so each read sets its own position first.
  return stream->Seek(static_cast<int64_t>(offset), 0) && stream->Read(out, length, 1) == 1;
}

}  // namespace

File::File(Package* package, const FileEntry& entry)
    : package_(package),
      offset_(entry.byte_offset),
      size_(entry.original_size),
      packed_size_(entry.packed_size),
      available_size_(entry.available_size),
      flags_(entry.flag) {}

uint32_t File::AvailableSize() { return std::min(available_size_, size_); }

uint32_t File::Read(uint8_t* buffer, uint32_t count) {
  const uint32_t end = std::min(size_, packed_size_);
  if (pos_ >= end) return 0;
  const uint32_t length = std::min(count, end - pos_);
  if (!ReadAt(package_, offset_ + pos_, buffer, length)) return 0;
  pos_ += length;
  return length;
}

// The value 1 means deleted in an entry's flags but damaged in `flags_`, so it is cleared first.
CompressedFile::CompressedFile(Package* package, const FileEntry& entry, uint32_t chunk_size)
    : package_(package),
      offset_(entry.byte_offset),
      size_(entry.packed_size == 0 ? 0 : entry.original_size),
      packed_size_(entry.packed_size),
      available_size_(entry.available_size),
      chunk_size_(chunk_size),
      flags_(entry.flag & ~kFileInvalid) {
  if (size_ == 0 || chunk_size_ == 0) {
    size_ = 0;
    return;
  }
  // Rounds up, in 64 bits so that large sizes do not wrap: 10000 bytes in chunks of 4096 give
  // 14095 / 4096 = 3.
  chunk_count_ = static_cast<uint32_t>((uint64_t{size_} + chunk_size_ - 1) / chunk_size_);
  if (chunk_count_ == 1) {
    if (!detail::PlausibleInflate(packed_size_, size_)) flags_ |= kFileInvalid;
    cache_.resize(1);
    return;
  }
  // The offset table lies inside the entry's bytes, which lie inside the package, so nothing
  // below is sized by an unchecked count.
  const uint64_t table_bytes = uint64_t{chunk_count_} * 4;
  if (available_size_ < table_bytes) {
    flags_ |= kFileInvalid;
    return;
  }
  std::vector<uint8_t> table(table_bytes);
  if (!ReadAt(package_, offset_, table.data(), static_cast<uint32_t>(table_bytes))) {
    flags_ |= kFileInvalid;
    return;
  }
  chunk_offsets_.resize(chunk_count_);
  for (uint32_t i = 0; i < chunk_count_; ++i) {
    chunk_offsets_[i] = detail::Le32(table.data() + 4 * i);
    // The first chunk starts right behind the table (at 12 for three chunks) and offsets rise
    // strictly, so no chunk is empty and no length taken by subtraction wraps.
    const bool ok =
        i == 0 ? chunk_offsets_[0] == table_bytes : chunk_offsets_[i] > chunk_offsets_[i - 1];
    if (!ok || chunk_offsets_[i] >= packed_size_) {
      flags_ |= kFileInvalid;
      return;
    }
  }
  // Each chunk is raw or a stream that can inflate to its size.
  for (uint32_t i = 0; i < chunk_count_; ++i) {
    const uint32_t end = i + 1 < chunk_count_ ? chunk_offsets_[i + 1] : packed_size_;
    const uint32_t stored = end - chunk_offsets_[i];
    if (stored != ChunkBytes(i) && !detail::PlausibleInflate(stored, ChunkBytes(i))) {
      flags_ |= kFileInvalid;
      return;
    }
  }
  cache_.resize(chunk_count_);
}

uint32_t CompressedFile::AvailableSize() {
  if (available_size_ == packed_size_) return size_;
  if (chunk_count_ <= 1 || chunk_offsets_.empty()) return 0;
  uint32_t total = 0;
  for (uint32_t i = 1; i < chunk_count_; ++i) {
    // A chunk counts once the next one starts below the available limit. With offsets 12, 2000 and
    // 4000, a limit of 3000 and chunks of 4096, only chunk 0 counts and the result is 4096.
    if (chunk_offsets_[i] < available_size_) total += chunk_size_;
  }
  return total;
}

bool CompressedFile::IsChunkCached(uint32_t chunk) const {
  return chunk < cache_.size() && !cache_[chunk].empty();
}

uint32_t CompressedFile::ChunkBytes(uint32_t chunk) const {
  if (chunk + 1 < chunk_count_) return chunk_size_;
  // The last chunk holds the remainder, 10000 % 4096 = 1808; an exact multiple leaves a full
  // chunk.
  const uint32_t rest = size_ % chunk_size_;
  return rest == 0 ? chunk_size_ : rest;
}

bool CompressedFile::ReadPacked(uint32_t offset, uint32_t length, std::vector<uint8_t>& out) {
  out.resize(length);
  return ReadAt(package_, offset_ + offset, out.data(), length);
}

bool CompressedFile::DecodeChunk(uint32_t chunk, uint8_t* out) {
  const uint32_t bytes = ChunkBytes(chunk);
  std::vector<uint8_t> stored;
  // A single chunk has no offset table and is inflated even if its stored size equals the file's.
  if (chunk_count_ == 1) {
    if (!ReadPacked(0, packed_size_, stored)) return false;
  } else {
    const uint32_t begin = chunk_offsets_[chunk];
    const uint32_t end = chunk + 1 < chunk_count_ ? chunk_offsets_[chunk + 1] : packed_size_;
    if (!ReadPacked(begin, end - begin, stored)) return false;
    // A chunk that did not shrink is kept raw.
    if (stored.size() == bytes) {
      std::memcpy(out, stored.data(), bytes);
      return true;
    }
  }
  detail::Transform(stored.data(), stored.size());
  return detail::InflateExact(stored.data(), stored.size(), out, bytes);
}

uint32_t CompressedFile::Read(uint8_t* buffer, uint32_t count) {
  if ((flags_ & kFileInvalid) != 0 || pos_ >= size_) return 0;
  const uint32_t length = std::min(count, size_ - pos_);
  uint32_t done = 0;
  // With size 10000, chunks of 4096, position 4000 and count 5000, the passes take 96, 4096 and
  // 808 bytes. If nothing is cached yet, the first and last chunks are decoded whole and kept, the
  // middle one is not.
  while (done < length) {
    const uint32_t at = pos_ + done;
    const uint32_t chunk = at / chunk_size_;
    const uint32_t within = at % chunk_size_;
    const uint32_t bytes = ChunkBytes(chunk);
    const uint32_t take = std::min(length - done, bytes - within);
    if (!cache_[chunk].empty()) {
      std::memcpy(buffer + done, cache_[chunk].data() + within, take);
    } else if (within == 0 && take == bytes) {
      // A whole chunk (or a whole one-stream file) goes straight into the caller's buffer.
      if (!DecodeChunk(chunk, buffer + done)) return 0;
    } else {
      std::vector<uint8_t> decoded(bytes);
      if (!DecodeChunk(chunk, decoded.data())) return 0;
      std::memcpy(buffer + done, decoded.data() + within, take);
      cache_[chunk] = std::move(decoded);
    }
    done += take;
  }
  // Moved only at the end: a failed chunk returns 0 with the position unchanged, though the buffer
  // may already hold earlier chunks.
  pos_ += length;
  return length;
}

}  // namespace zp
