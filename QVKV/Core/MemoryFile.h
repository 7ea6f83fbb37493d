// A file mapped whole into memory, always a whole number of pages long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "QVKV/Core/FileHandle.h"

namespace pavoke::qvkv {

// The system page size, read once.
size_t pageSize();

// Creates a folder and its missing parents; false (logged) when a piece cannot be made or
// exists as something else.
bool mkPath(const std::u16string& path);

class MemoryFile {
 public:
  // Opens or creates the file for reading and writing, sizes it to whole pages and maps it.
  explicit MemoryFile(std::u16string path);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool open();
  // Opens when needed, sizes the file to whole pages and maps it, holding an exclusive lock
  // on byte 0 meanwhile so two processes never size one file at once.
  void reloadFromFile();
  // Grows the file to `size` rounded up to whole pages, written with zeros before it is
  // mapped, and maps all of it; a file already as long is only remapped, never shortened. A
  // failure keeps the old size and the old mapping.
  bool truncate(size_t size);
  // truncate, holding the exclusive lock on byte 0 of the file as reloadFromFile does.
  bool grow(size_t size);
  bool mmap();
  bool msync(bool synchronous);
  void close();
  void unmapAndClose();

  bool isMapped() const { return m_fd != kInvalidFileHandle && m_size > 0 && m_view; }
  size_t mappedSize() const { return m_size; }
  // 0 when it cannot be read.
  size_t sizeOnDisk() const;

  uint8_t* memory() const { return m_view; }
  FileHandle handle() const { return m_fd; }
  const std::u16string& path() const { return m_path; }

 private:
  static size_t roundToPages(size_t size);
  // The size on disk into `size`; false (and `size` unchanged) when it cannot be read.
  bool querySize(size_t& size) const;
  bool ftruncate(size_t size);
  bool zeroFillFile(size_t from, size_t length);
  // Unmaps the view and closes the mapping; the file stays open.
  void unmapView();

  std::u16string m_path;
  FileHandle m_fd = kInvalidFileHandle;
  intptr_t m_mapping = 0;  // the Win32 mapping object; unused on POSIX
  uint8_t* m_view = nullptr;
  size_t m_size = 0;
};

}  // namespace pavoke::qvkv
