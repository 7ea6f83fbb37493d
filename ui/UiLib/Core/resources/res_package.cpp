/*
 * Opens a resource package read-only over a memory block or a disk file and finds its entries by
 * name. The constructor does the whole opening: header checks, entry table, name table, then a
 * hash index; a failure at one step discards what was loaded. Lookups hash the name, probe the
 * index and confirm the name itself. An opened file keeps a pointer to the package and reads
 * through its one stream, so it has to be closed before the package goes.
 */
#include "ui/UiLib/Core/resources/res_package.h"

#include <algorithm>
#include <cstring>

#include "platform/utf.h"
#include "ui/UiLib/Core/resources/detail/package_codec.h"

namespace zp {

using detail::Le32;
using detail::Le64;

namespace {

constexpr uint32_t kMagic = 0x746D6B7A;  // "zkmt" read as one little-endian value
constexpr uint32_t kMaxIndexSlots = 1048576;

// NameHash and SameName must share this folding; if they differed, a name could hash to its entry
// and then fail the comparison.
char16_t Fold(char16_t unit) {
  if (unit == u'\\') return u'/';
  if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit - u'A' + u'a');
  return unit;
}

}  // namespace

// Unsigned arithmetic wraps modulo 2^64, as the hash is defined. For "A\" the result is 97 * 131 +
// 47 = 12754, the same as for "a/".
uint64_t NameHash(std::u16string_view name) {
  uint64_t h = 0;
  for (char16_t unit : name) h = h * 131 + Fold(unit);
  return h;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

zpStreamFile::zpStreamFile(const char16_t* path, const char* mode) {
  if (path == nullptr) return;
  file_ = std::fopen(pavoke::platform::Utf16ToUtf8(path).c_str(), mode);
}

zpStreamFile::~zpStreamFile() { Close(); }

void zpStreamFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  // Cleared so that a second Close is harmless: the package closes its stream explicitly and the
  // destructor closes again.
  file_ = nullptr;
}

void zpStreamFile::Flush() {
  if (file_ != nullptr) std::fflush(file_);
}

bool zpStreamFile::Seek(int64_t offset, int origin) {
  if (file_ == nullptr) return false;
  // Origin 2 counts back from the end.
  if (origin == 2) return fseeko(file_, -offset, SEEK_END) == 0;
  return fseeko(file_, offset, origin == 1 ? SEEK_CUR : SEEK_SET) == 0;
}

int64_t zpStreamFile::Tell() { return file_ != nullptr ? ftello(file_) : -1; }

size_t zpStreamFile::Read(void* buffer, size_t size, size_t count) {
  return file_ != nullptr ? std::fread(buffer, size, count, file_) : 0;
}

size_t zpStreamFile::Write(const void* buffer, size_t size, size_t count) {
  return file_ != nullptr ? std::fwrite(buffer, size, count, file_) : 0;
}

bool zpStreamBuf::Seek(int64_t offset, int origin) {
  int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(pos_) : 0;
  int64_t target = origin == 2 ? static_cast<int64_t>(size_) - offset : base + offset;
  // The end itself is a valid position, which Open needs to measure the stream. A refused seek
  // leaves `pos_` where it was.
  if (target < 0 || target > static_cast<int64_t>(size_)) return false;
  pos_ = static_cast<size_t>(target);
  return true;
}

size_t zpStreamBuf::Read(void* buffer, size_t size, size_t count) {
  if (size == 0) return 0;
  // Dividing the bytes left avoids an overflow of size * count. With 10 bytes left, three items of
  // 4 yield 2 items and 8 bytes; the partial item is not copied.
  const size_t items = std::min(count, (size_ - pos_) / size);
  std::memcpy(buffer, data_ + pos_, items * size);
  pos_ += items * size;
  return items;
}

Package::Package(const PackageSource& source) {
  // Open may fail after filling some members, so they are emptied here. Resetting the stream is
  // what makes IsOpen false, and Find tests that before it touches the emptied index.
  if (!Open(source)) {
    if (stream_) stream_->Close();
    stream_.reset();
    entries_.clear();
    names_.clear();
    index_.clear();
  }
}

Package::~Package() {
  if (stream_) stream_->Close();
}

bool Package::Open(const PackageSource& source) {
  if (source.kind == PackageSource::Kind::kMemory) {
    if (source.memory == nullptr) return false;
    stream_ = std::make_unique<zpStreamBuf>(source.memory, source.size);
  } else {
    auto file = std::make_unique<zpStreamFile>(source.path, "rb");
    if (!file->IsOpen()) return false;
    stream_ = std::move(file);
  }
  if (!stream_->Seek(0, 2)) return false;
  const int64_t size = stream_->Tell();
  if (size < static_cast<int64_t>(kHeaderSize) || !stream_->Seek(0, 0)) return false;
  stream_size_ = static_cast<uint64_t>(size);

  uint8_t h[kHeaderSize];
  if (stream_->Read(h, kHeaderSize, 1) != 1) return false;
  header_.sign = Le32(h);
  header_.version = Le32(h + 4);
  header_.header_size = Le32(h + 8);
  header_.file_count = Le32(h + 12);
  header_.file_entry_offset = Le64(h + 16);
  header_.filename_offset = Le64(h + 24);
  header_.all_file_entry_size = Le32(h + 32);
  header_.all_filename_size = Le32(h + 36);
  header_.original_filename_size = Le32(h + 40);
  header_.chunk_size = Le32(h + 44);
  header_.flag = Le32(h + 48);
  header_.file_entry_size = Le32(h + 52);

  // The version is checked only by writable openings, and every opening here is read-only.
  const uint64_t entries_end = header_.file_entry_offset + header_.all_file_entry_size;
  // The layout must be header, entry table, name table, inside the stream. Each offset is also
  // compared with the stream size by itself, so a sum that wrapped past 64 bits cannot let a bad
  // offset through.
  if (header_.sign != kMagic || header_.header_size != kHeaderSize ||
      header_.file_entry_offset < kHeaderSize || header_.file_entry_offset > stream_size_ ||
      entries_end > stream_size_ || header_.filename_offset < entries_end ||
      header_.filename_offset > stream_size_ ||
      header_.filename_offset + header_.all_filename_size > stream_size_ ||
      header_.chunk_size < kMinChunkSize) {
    return false;
  }
  // Zero stands for the plain 48-byte entry. A smaller size is refused, since the fixed fields
  // would run past the entry and the user data size, taken by subtraction, would wrap.
  if (header_.file_entry_size == 0) header_.file_entry_size = kEntrySize;
  if (header_.file_entry_size < kEntrySize) return false;
  if (header_.file_count > kMaxFileCount) return false;
  if (!ReadEntries() || !ReadNames() || !BuildIndex()) return false;
  if (source.kind == PackageSource::Kind::kFile) package_name_ = source.path;
  return true;
}

bool Package::ReadTable(uint64_t offset, uint32_t packed, uint64_t size,
                        std::vector<uint8_t>& out) {
  std::vector<uint8_t> stored(packed);
  if (!stream_->Seek(static_cast<int64_t>(offset), 0)) return false;
  if (packed != 0 && stream_->Read(stored.data(), packed, 1) != 1) return false;
  // Equal sizes mean the table was stored uncompressed.
  if (packed == size) {
    out = std::move(stored);
    return true;
  }
  // The unpacked size comes from the package's own header, so it is tested against the packed size
  // before memory is reserved for it.
  if (!detail::PlausibleInflate(packed, size)) return false;
  out.resize(size);
  return detail::InflateExact(stored.data(), packed, out.data(), size);
}

bool Package::ReadEntries() {
  const uint64_t size = uint64_t{header_.file_count} * header_.file_entry_size;
  std::vector<uint8_t> table;
  if (!ReadTable(header_.file_entry_offset, header_.all_file_entry_size, size, table)) {
    return false;
  }
  entries_.resize(header_.file_count);
  for (uint32_t i = 0; i < header_.file_count; ++i) {
    const uint8_t* p = table.data() + uint64_t{i} * header_.file_entry_size;
    FileEntry& e = entries_[i];
    e.byte_offset = Le64(p);
    e.name_hash = Le64(p + 8);
    e.packed_size = Le32(p + 16);
    e.original_size = Le32(p + 20);
    e.flag = Le32(p + 24);
    e.chunk_size = Le32(p + 28);
    e.content_hash = Le64(p + 32);
    e.available_size = Le32(p + 40);
    e.reserved = Le32(p + 44);
    // Bytes beyond the fixed 48 are user data: an entry size of 56 leaves 8 per file.
    e.user_data.assign(p + kEntrySize, p + header_.file_entry_size);
  }
  return true;
}

bool Package::ReadNames() {
  if (header_.file_count == 0) return true;
  if (header_.all_filename_size == 0) return false;
  std::vector<uint8_t> table;
  if (!ReadTable(header_.filename_offset, header_.all_filename_size, header_.original_filename_size,
                 table)) {
    return false;
  }
  if (table.size() % 2 != 0) return false;
  names_.reserve(header_.file_count);
  std::u16string name;
  for (size_t i = 0; i < table.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(table[i] | table[i + 1] << 8);
    if (unit != u'\n') {
      name.push_back(unit);
      continue;
    }
    if (names_.size() == header_.file_count) return false;
    names_.push_back(std::move(name));
    name.clear();
  }
  // Each name must end with a line feed; left-over units or a short count refuse the package. This
  // makes `names_[i]` valid for each entry index.
  return name.empty() && names_.size() == header_.file_count;
}

bool Package::BuildIndex() {
  // The slot count is a power of two so that a mask can replace the modulo, with at least four
  // slots per file: 100 files need 400 and get 512. `kMaxFileCount` times four is exactly
  // `kMaxIndexSlots`, so the table is at most a quarter full and probing ends at an empty slot.
  uint32_t slots = 256;
  while (slots < uint64_t{header_.file_count} * 4 && slots < kMaxIndexSlots) slots *= 2;
  index_.assign(slots, kIndexEmpty);
  mask_ = slots - 1;
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const FileEntry& e = entries_[i];
    uint32_t slot = static_cast<uint32_t>(e.name_hash) & mask_;
    while (index_[slot] != kIndexEmpty) {
      const FileEntry& other = entries_[index_[slot]];
      // Two live entries with one hash refuse the package, which lets Find stop at the first live
      // match. A deleted entry may share its hash with a live one and still takes a slot.
      if (other.name_hash == e.name_hash && ((other.flag | e.flag) & kFlagDeleted) == 0) {
        return false;
      }
      slot = (slot + 1) & mask_;
    }
    index_[slot] = i;
  }
  return true;
}

int Package::Find(const char16_t* name) const {
  if (!IsOpen() || name == nullptr) return -1;
  const std::u16string_view wanted(name);
  const uint64_t hash = NameHash(wanted);
  // The names are loaded anyway: a hit compares them too, so a hash collision never answers
  // with another file.
  for (uint32_t slot = static_cast<uint32_t>(hash) & mask_; index_[slot] != kIndexEmpty;
       slot = (slot + 1) & mask_) {
    const uint32_t i = index_[slot];
    if (entries_[i].name_hash == hash && (entries_[i].flag & kFlagDeleted) == 0) {
      // No second live entry can carry this hash, so a different name here is a definite miss.
      return SameName(names_[i], wanted) ? static_cast<int>(i) : -1;
    }
  }
  return -1;
}

bool Package::HasFile(const char16_t* name) const { return Find(name) >= 0; }

IReadFile* Package::OpenFile(const char16_t* name) {
  const int i = Find(name);
  if (i < 0) return nullptr;
  // The offset is tested before the subtraction, which therefore cannot wrap: in a package of 1000
  // bytes, an entry at 900 claiming 200 exceeds the 100 left and misses.
  const FileEntry& e = entries_[i];
  // The entry's bytes must lie inside the package; a damaged entry misses.
  if (e.byte_offset < kHeaderSize || e.byte_offset > stream_size_ ||
      e.packed_size > stream_size_ - e.byte_offset || e.available_size > e.packed_size) {
    return nullptr;
  }
  // A stored entry is its bytes: one claiming more than it holds is damaged.
  if ((e.flag & kFlagCompressed) == 0) {
    return e.original_size <= e.packed_size ? new File(this, e) : nullptr;
  }
  auto* file = new CompressedFile(this, e, e.chunk_size ? e.chunk_size : header_.chunk_size);
  // A constructor cannot return failure, so damage it finds comes back as a flag.
  if (file->Flags() & kFileInvalid) {
    delete file;
    return nullptr;
  }
  return file;
}

bool Package::GetFileInfo(const char16_t* name, uint32_t* size, uint32_t* packed_size,
                          uint32_t* flags, uint32_t* available_size, uint64_t* content_hash) const {
  const int i = Find(name);
  if (i < 0) return false;
  const FileEntry& e = entries_[i];
  if (size) *size = e.original_size;
  if (packed_size) *packed_size = e.packed_size;
  if (flags) *flags = e.flag;
  if (available_size) *available_size = e.available_size;
  if (content_hash) *content_hash = e.content_hash;
  return true;
}

bool Package::GetFileInfoByIndex(uint32_t index, char16_t* name_buffer, uint32_t name_buffer_units,
                                 uint32_t* size, uint32_t* packed_size, uint32_t* flags,
                                 uint32_t* available_size, uint64_t* content_hash) const {
  // Unlike a lookup by name, this also reports deleted entries; the flag output tells them apart.
  if (index >= entries_.size()) return false;
  const FileEntry& e = entries_[index];
  if (name_buffer != nullptr && name_buffer_units > 0) {
    const std::u16string& name = names_[index];
    // One unit is held back for the terminator: a buffer of 4 receives "log" from "logo.png".
    const size_t units = std::min<size_t>(name.size(), name_buffer_units - 1);
    std::copy_n(name.data(), units, name_buffer);
    name_buffer[units] = u'\0';
  }
  if (size) *size = e.original_size;
  if (packed_size) *packed_size = e.packed_size;
  if (flags) *flags = e.flag;
  if (available_size) *available_size = e.available_size;
  if (content_hash) *content_hash = e.content_hash;
  return true;
}

bool Package::ReadFileUserData(const char16_t* name, uint8_t* data, uint32_t length) {
  const int i = Find(name);
  if (i < 0 || length > GetFileUserDataSize()) return false;
  std::copy_n(entries_[i].user_data.data(), length, data);
  return true;
}

}  // namespace zp
