// Resource packages ("zkmt1000"): many named files in one byte blob, each stored as is or
// compressed in chunks, with zlib-compressed tables of entries and names. Every package of
// the program is opened read-only, over a Win32 resource's memory or a file; the write
// operations of the interface refuse on a read-only package. New packages are made by
// zp::PackageWriter (res_package_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zp {

inline constexpr uint32_t kHeaderSize = 128;
inline constexpr uint32_t kEntrySize = 48;
inline constexpr uint32_t kMinChunkSize = 4096;
inline constexpr uint32_t kMaxFileCount = 262144;
inline constexpr uint32_t kFlagDeleted = 1;
inline constexpr uint32_t kFlagCompressed = 2;
// Set on a compressed file whose chunk offset table is damaged.
inline constexpr uint32_t kFileInvalid = 1;
inline constexpr uint32_t kIndexEmpty = 0xFFFFFFFF;

// '\' taken as '/', ASCII letters lowered, h = h * 131 + unit modulo 2^64.
uint64_t NameHash(std::u16string_view name);
// Names compare as the hash sees them: without regard to ASCII case or slash direction.
bool SameName(std::u16string_view a, std::u16string_view b);

class zpStream {
 public:
  virtual void Close() = 0;
  virtual void Flush() = 0;
  // origin 0 from the start, 1 from the current position, 2 back from the end.
  virtual bool Seek(int64_t offset, int origin) = 0;
  virtual int64_t Tell() = 0;
  // Returns the number of whole items read.
  virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
  virtual ~zpStream() = default;
};

// A C stdio file opened by wide path (converted to the C library's UTF-8 path).
class zpStreamFile : public zpStream {
 public:
  // mode as fopen's ("rb"); IsOpen tells whether the file opened.
  zpStreamFile(const char16_t* path, const char* mode);
  ~zpStreamFile() override;
  bool IsOpen() const { return file_ != nullptr; }
  void Close() override;
  void Flush() override;
  bool Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  size_t Read(void* buffer, size_t size, size_t count) override;
  size_t Write(const void* buffer, size_t size, size_t count) override;

 private:
  FILE* file_ = nullptr;
};

// Reads a memory block it does not own; writing and flushing do nothing.
class zpStreamBuf : public zpStream {
 public:
  zpStreamBuf(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  void Close() override {}
  void Flush() override {}
  bool Seek(int64_t offset, int origin) override;
  int64_t Tell() override { return static_cast<int64_t>(pos_); }
  size_t Read(void* buffer, size_t size, size_t count) override;
  size_t Write(const void*, size_t, size_t) override { return 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class IReadFile {
 public:
  virtual uint32_t Size() = 0;
  virtual uint32_t AvailableSize() = 0;
  virtual uint32_t Flags() = 0;
  // Clamped to the size.
  virtual void Seek(uint32_t pos) = 0;
  virtual uint32_t Tell() = 0;
  // Bytes read: 0 at the end or on any error.
  virtual uint32_t Read(uint8_t* buffer, uint32_t count) = 0;
  virtual ~IReadFile() = default;
};

class IWriteFile {
 public:
  virtual uint32_t Size() = 0;
  virtual uint32_t Flags() = 0;
  virtual void Seek(uint32_t pos) = 0;
  virtual uint32_t Tell() = 0;
  virtual uint32_t Write(const uint8_t* buffer, uint32_t count) = 0;
  virtual ~IWriteFile() = default;
};

// Answers the per-file progress of a defragmentation; false cancels it.
using Callback = bool (*)(const char16_t* name, uint32_t index, uint32_t count, void* param);

class IPackage {
 public:
  virtual bool IsReadOnly() const = 0;
  virtual const char16_t* GetPackageName() const = 0;
  virtual bool HasFile(const char16_t* name) const = 0;
  virtual IReadFile* OpenFile(const char16_t* name) = 0;
  virtual void CloseFile(IWriteFile* file) = 0;
  virtual void CloseFile(IReadFile* file) = 0;
  virtual uint32_t GetFileCount() const = 0;
  // Every output may be null.
  virtual bool GetFileInfo(const char16_t* name, uint32_t* size, uint32_t* packed_size,
                           uint32_t* flags, uint32_t* available_size,
                           uint64_t* content_hash) const = 0;
  // The name is copied and always terminated at the buffer's last unit.
  virtual bool GetFileInfoByIndex(uint32_t index, char16_t* name_buffer, uint32_t name_buffer_units,
                                  uint32_t* size, uint32_t* packed_size, uint32_t* flags,
                                  uint32_t* available_size, uint64_t* content_hash) const = 0;
  virtual bool AddFile(const char16_t* name, const char16_t* external_path, uint32_t size,
                       uint32_t flags, uint32_t* out_packed_size, uint32_t* out_flags,
                       uint32_t chunk_size) = 0;
  virtual IWriteFile* CreateFileForWrite(const char16_t* name, uint32_t size, uint32_t packed_size,
                                         uint32_t chunk_size, uint32_t flags,
                                         uint64_t content_hash) = 0;
  virtual IWriteFile* OpenFileToWrite(const char16_t* name) = 0;
  virtual bool RemoveFile(const char16_t* name) = 0;
  virtual bool IsDirty() const = 0;
  virtual void Flush() = 0;
  virtual bool Defrag(Callback callback, void* param) = 0;
  virtual uint32_t GetFileUserDataSize() const = 0;
  virtual bool WriteFileUserData(const char16_t* name, const uint8_t* data, uint32_t length) = 0;
  virtual bool ReadFileUserData(const char16_t* name, uint8_t* data, uint32_t length) = 0;
  virtual ~IPackage() = default;
};

struct PackageSource {
  enum class Kind { kMemory, kFile };
  Kind kind = Kind::kMemory;
  const void* memory = nullptr;
  const char16_t* path = nullptr;
  size_t size = 0;
};

struct FileEntry {
  uint64_t byte_offset = 0;
  uint64_t name_hash = 0;
  uint32_t packed_size = 0;
  uint32_t original_size = 0;
  uint32_t flag = 0;
  uint32_t chunk_size = 0;
  uint64_t content_hash = 0;
  uint32_t available_size = 0;
  uint32_t reserved = 0;
  std::vector<uint8_t> user_data;
};

struct PackageHeader {
  uint32_t sign = 0;
  uint32_t version = 0;
  uint32_t header_size = 0;
  uint32_t file_count = 0;
  uint64_t file_entry_offset = 0;
  uint64_t filename_offset = 0;
  uint32_t all_file_entry_size = 0;
  uint32_t all_filename_size = 0;
  uint32_t original_filename_size = 0;
  uint32_t chunk_size = 0;
  uint32_t flag = 0;
  uint32_t file_entry_size = 0;
};

class Package : public IPackage {
 public:
  // Opens read-only; on any structural fault the package stays not open (IsOpen false).
  explicit Package(const PackageSource& source);
  ~Package() override;
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  bool IsOpen() const { return stream_ != nullptr; }
  const PackageHeader& Header() const { return header_; }

  bool IsReadOnly() const override { return true; }
  const char16_t* GetPackageName() const override { return package_name_.c_str(); }
  bool HasFile(const char16_t* name) const override;
  IReadFile* OpenFile(const char16_t* name) override;
  void CloseFile(IWriteFile* file) override { delete file; }
  void CloseFile(IReadFile* file) override { delete file; }
  uint32_t GetFileCount() const override { return static_cast<uint32_t>(entries_.size()); }
  bool GetFileInfo(const char16_t* name, uint32_t* size, uint32_t* packed_size, uint32_t* flags,
                   uint32_t* available_size, uint64_t* content_hash) const override;
  bool GetFileInfoByIndex(uint32_t index, char16_t* name_buffer, uint32_t name_buffer_units,
                          uint32_t* size, uint32_t* packed_size, uint32_t* flags,
                          uint32_t* available_size, uint64_t* content_hash) const override;
  // Writing: every package here is read-only, so these refuse.
  bool AddFile(const char16_t*, const char16_t*, uint32_t, uint32_t, uint32_t*, uint32_t*,
               uint32_t) override {
    return false;
  }
  IWriteFile* CreateFileForWrite(const char16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint64_t) override {
    return nullptr;
  }
  IWriteFile* OpenFileToWrite(const char16_t*) override { return nullptr; }
  bool RemoveFile(const char16_t*) override { return false; }
  bool IsDirty() const override { return false; }
  void Flush() override {}
  bool Defrag(Callback, void*) override { return false; }
  uint32_t GetFileUserDataSize() const override { return header_.file_entry_size - kEntrySize; }
  bool WriteFileUserData(const char16_t*, const uint8_t*, uint32_t) override { return false; }
  bool ReadFileUserData(const char16_t* name, uint8_t* data, uint32_t length) override;

  // The byte source shared by the package and its open files.
  zpStream* Stream() { return stream_.get(); }
  uint64_t StreamSize() const { return stream_size_; }
  const FileEntry* Entry(uint32_t index) const {
    return index < entries_.size() ? &entries_[index] : nullptr;
  }
  const std::u16string& FileName(uint32_t index) const { return names_[index]; }

 private:
  bool Open(const PackageSource& source);
  bool ReadTable(uint64_t offset, uint32_t packed, uint64_t size, std::vector<uint8_t>& out);
  bool ReadEntries();
  bool ReadNames();
  bool BuildIndex();
  // Index of the live entry of that name, or -1.
  int Find(const char16_t* name) const;

  std::unique_ptr<zpStream> stream_;
  uint64_t stream_size_ = 0;
  PackageHeader header_;
  std::vector<FileEntry> entries_;
  std::vector<std::u16string> names_;
  std::vector<uint32_t> index_;
  uint32_t mask_ = 0;
  std::u16string package_name_;
};

// A stored entry: the bytes as they are in the package.
class File : public IReadFile {
 public:
  File(Package* package, const FileEntry& entry);
  uint32_t Size() override { return size_; }
  uint32_t AvailableSize() override;
  uint32_t Flags() override { return flags_; }
  void Seek(uint32_t pos) override { pos_ = pos < size_ ? pos : size_; }
  uint32_t Tell() override { return pos_; }
  uint32_t Read(uint8_t* buffer, uint32_t count) override;

 private:
  Package* package_;
  uint64_t offset_;
  uint32_t size_;
  uint32_t packed_size_;
  uint32_t available_size_;
  uint32_t flags_;
  uint32_t pos_ = 0;
};

// A compressed entry: one transformed zlib stream, or chunks behind an offset table.
class CompressedFile : public IReadFile {
 public:
  CompressedFile(Package* package, const FileEntry& entry, uint32_t chunk_size);
  uint32_t Size() override { return size_; }
  uint32_t AvailableSize() override;
  uint32_t Flags() override { return flags_; }
  void Seek(uint32_t pos) override { pos_ = pos < size_ ? pos : size_; }
  uint32_t Tell() override { return pos_; }
  uint32_t Read(uint8_t* buffer, uint32_t count) override;

  uint32_t ChunkCount() const { return chunk_count_; }
  // Whether a decoded copy of the chunk (of the whole file, for one chunk) is kept.
  bool IsChunkCached(uint32_t chunk) const;

 private:
  uint32_t ChunkBytes(uint32_t chunk) const;
  // Decodes chunk `chunk` (raw copy or transformed stream inflated) into `out`, which holds
  // exactly ChunkBytes(chunk) bytes.
  bool DecodeChunk(uint32_t chunk, uint8_t* out);
  bool ReadPacked(uint32_t offset, uint32_t length, std::vector<uint8_t>& out);

  Package* package_;
  uint64_t offset_;
  uint32_t size_;
  uint32_t packed_size_;
  uint32_t available_size_;
  uint32_t chunk_size_;
  uint32_t chunk_count_ = 0;
  uint32_t flags_ = 0;
  uint32_t pos_ = 0;
  std::vector<uint32_t> chunk_offsets_;
  std::vector<std::vector<uint8_t>> cache_;
};

}  // namespace zp
