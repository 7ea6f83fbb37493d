/*
 * Supplies minizip with two read-only sets of callbacks, one over a Win32 file handle and one over
 * bytes in memory. Open allocates a small stream object that minizip passes back to every later
 * callback, and close deletes it. ReadOnly puts each set into a function table, with a shared
 * write callback that writes nothing. The opaque first argument and the open mode are ignored, so
 * all state lives in the stream.
 */
#include "platform/zip_io/zip_io_win.h"

#include <algorithm>
#include <cstring>

namespace pavoke::platform {

namespace {

// Owns the handle from OpenFile to CloseFile. Once a read fails, `failed` stays set for the life
// of the stream.
struct FileStream {
  HANDLE file;
  bool failed = false;
};

voidpf OpenFile(voidpf, const void* filename, int) {
  HANDLE file = CreateFileW(static_cast<const char16_t*>(filename), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return new FileStream{file};
}

uLong ReadFileStream(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* s = static_cast<FileStream*>(stream);
  DWORD got = 0;
  // A failure and the end of the file can both give a count of 0; the flag lets FileError tell
  // them apart.
  if (!ReadFile(s->file, buffer, static_cast<DWORD>(size), &got, nullptr)) s->failed = true;
  return got;
}

// Both kinds are read only.
uLong WriteNothing(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellFile(voidpf, voidpf stream) {
  auto* s = static_cast<FileStream*>(stream);
  // Moving by zero from the current position is how Win32 reports that position.
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(s->file, zero, &position, FILE_CURRENT)) return static_cast<ZPOS64_T>(-1);
  return static_cast<ZPOS64_T>(position.QuadPart);
}

long SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<FileStream*>(stream);
  DWORD method = FILE_BEGIN;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) method = FILE_CURRENT;
  if (origin == ZLIB_FILEFUNC_SEEK_END) method = FILE_END;
  LARGE_INTEGER distance;
  // minizip's offset is unsigned, but a backward step arrives as a wrapped value: 2^64 - 4 becomes
  // -4 here.
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(s->file, distance, nullptr, method) ? 0 : -1;
}

int CloseFile(voidpf, voidpf stream) {
  auto* s = static_cast<FileStream*>(stream);
  CloseHandle(s->file);
  delete s;
  return 0;
}

int FileError(voidpf, voidpf stream) { return static_cast<FileStream*>(stream)->failed; }

// Holds a copy of the pointer and size, not of the bytes. `position` never exceeds `bytes.size`;
// ReadMemory relies on that.
struct MemoryStream {
  ZipMemory bytes;
  size_t position = 0;
};

voidpf OpenMemory(voidpf, const void* filename, int) {
  const auto* memory = static_cast<const ZipMemory*>(filename);
  if (memory == nullptr || (memory->data == nullptr && memory->size != 0)) return nullptr;
  return new MemoryStream{*memory};
}

uLong ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* s = static_cast<MemoryStream*>(stream);
  // Cannot underflow, because SeekMemory keeps the position within the size. With size 100 and
  // position 98, a request for 10 bytes gives 2.
  const size_t n = std::min<size_t>(size, s->bytes.size - s->position);
  // Empty memory may have a null pointer, which memcpy must not get even for 0 bytes.
  if (n != 0) std::memcpy(buffer, s->bytes.data + s->position, n);
  s->position += n;
  return static_cast<uLong>(n);
}

ZPOS64_T TellMemory(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

// A position outside the bytes is refused, as a file refuses one before its start.
long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<MemoryStream*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = s->bytes.size;
  // Unsigned wrap-around makes backward steps work: 10 + (2^64 - 4) is 6. A step before the start,
  // such as 2 + (2^64 - 4), wraps to a huge value and is refused below, leaving the position as it
  // was.
  const ZPOS64_T target = base + offset;
  if (target > s->bytes.size) return -1;
  s->position = static_cast<size_t>(target);
  return 0;
}

int CloseMemory(voidpf, voidpf stream) {
  delete static_cast<MemoryStream*>(stream);
  return 0;
}

int NoError(voidpf, voidpf) { return 0; }

zlib_filefunc64_def ReadOnly(open64_file_func open, read_file_func read, tell64_file_func tell,
                             seek64_file_func seek, close_file_func close,
                             testerror_file_func error) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = open;
  functions.zread_file = read;
  functions.zwrite_file = &WriteNothing;
  functions.ztell64_file = tell;
  functions.zseek64_file = seek;
  functions.zclose_file = close;
  functions.zerror_file = error;
  return functions;
}

}  // namespace

// The table holds no archive state, so one table can open several archives.
zlib_filefunc64_def Win32ZipFileFunctions() {
  return ReadOnly(&OpenFile, &ReadFileStream, &TellFile, &SeekFile, &CloseFile, &FileError);
}

zlib_filefunc64_def ZipMemoryFunctions() {
  return ReadOnly(&OpenMemory, &ReadMemory, &TellMemory, &SeekMemory, &CloseMemory, &NoError);
}

}  // namespace pavoke::platform
