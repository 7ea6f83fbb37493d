/*
 * Writes, syncs, reads and removes whole files through Win32 handles, stored as FileHandle and
 * cast back for each call. A failed open leaves the object closed, and append() and sync() then
 * return false.
 */
#include "QVKV/Core/KVLog.h"
#include "QVKV/Core/SideFile.h"
#include "QVKV/Core/detail/Utf.h"
#include "platform/win32.h"

namespace pavoke::qvkv {

namespace {

HANDLE toHandle(FileHandle fd) { return reinterpret_cast<HANDLE>(fd); }
LPCWSTR wide(const std::u16string& path) { return reinterpret_cast<LPCWSTR>(path.c_str()); }
int lastError() { return static_cast<int>(GetLastError()); }

}  // namespace

SideFile::SideFile(const std::u16string& path) : m_path(path) {
  // While this handle is open others may read or delete the file, but an attempt to open it for
  // writing fails.
  HANDLE file = CreateFileW(wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    KVError("fail to open:[%s], %d", utf16ToUtf8(path).c_str(), lastError());
    return;
  }
  m_fd = reinterpret_cast<FileHandle>(file);
}

SideFile::~SideFile() {
  if (isOpen()) CloseHandle(toHandle(m_fd));
}

bool SideFile::append(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (isOpen() && length > 0) {
    // WriteFile takes a 32-bit length, so large data goes in pieces of at most 1 GiB; 3 GiB take
    // three calls or more. Counting zero bytes written as a failure keeps the loop from running
    // forever.
    const DWORD piece = static_cast<DWORD>(length < (1u << 30) ? length : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(toHandle(m_fd), bytes, piece, &written, nullptr) || written == 0) {
      KVError("fail to write [%s], %d", utf16ToUtf8(m_path).c_str(), lastError());
      return false;
    }
    bytes += written;
    length -= written;
  }
  return isOpen();
}

bool SideFile::sync() {
  if (!isOpen()) return false;
  if (!FlushFileBuffers(toHandle(m_fd))) {
    KVError("fail to FlushFileBuffers [%s]:%d", utf16ToUtf8(m_path).c_str(), lastError());
    return false;
  }
  return true;
}

bool SideFile::read(const std::u16string& path, std::string& content) {
  // Sharing for writing lets this open succeed while a SideFile still holds the file for writing.
  HANDLE file =
      CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  content.clear();
  char buffer[16384];
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    // The end of the file shows as a successful read of zero bytes.
    if (!ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    content.append(buffer, got);
  }
  CloseHandle(file);
  return ok;
}

bool SideFile::remove(const std::u16string& path) {
  if (DeleteFileW(wide(path))) return true;
  // Fetched once, as later calls may change the thread's last error.
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  KVError("fail to remove [%s], %d", utf16ToUtf8(path).c_str(), static_cast<int>(error));
  return false;
}

}  // namespace pavoke::qvkv
