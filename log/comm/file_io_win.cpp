/*
 * Implements the logger's open file over a Win32 handle. OpenLogFile converts the UTF-8 path,
 * opens the handle and passes it to a Win32File, which closes it in its destructor. Append mode is
 * kept by the object itself: Write moves to the end before it writes, so a Seek for reading does
 * not change where new data goes. Failing calls store GetLastError() for Error(), and ErrorText
 * turns such a code into UTF-8 text.
 */
#include "log/comm/file_io.h"
#include "log/comm/strutil.h"
#include "platform/win32.h"

namespace kesk::comm {
namespace {

class Win32File : public LogFile {
 public:
  Win32File(HANDLE handle, bool append) : handle_(handle), append_(append) {}
  ~Win32File() override { CloseHandle(handle_); }

  int64_t Tell() override {
    LARGE_INTEGER zero{}, pos{};
    // Moving by zero from the current position changes nothing but reports where the position is.
    if (!SetFilePointerEx(handle_, zero, &pos, FILE_CURRENT)) {
      error_ = static_cast<int>(GetLastError());
      return -1;
    }
    return pos.QuadPart;
  }

  bool Write(const void* data, size_t len) override {
    // As with "ab": every write lands at the current end.
    if (append_ && !SeekEnd()) return false;
    const auto* p = static_cast<const char*>(data);
    while (len > 0) {
      // WriteFile counts in 32 bits, so a longer block goes out in pieces of at most 1 GiB: a len
      // of 0x140000000 (5 GiB) takes five rounds.
      const DWORD chunk = len > 0x40000000 ? 0x40000000 : static_cast<DWORD>(len);
      DWORD written = 0;
      if (!WriteFile(handle_, p, chunk, &written, nullptr) || written == 0) {
        error_ = static_cast<int>(GetLastError());
        return false;
      }
      p += written;
      len -= written;
    }
    return true;
  }

  size_t Read(void* data, size_t len) override {
    DWORD read = 0;
    // One call reads at most 1 GiB, so a larger request comes back short even before the end of
    // the file.
    const DWORD chunk = len > 0x40000000 ? 0x40000000 : static_cast<DWORD>(len);
    if (!ReadFile(handle_, data, chunk, &read, nullptr)) {
      error_ = static_cast<int>(GetLastError());
      return 0;
    }
    return read;
  }

  bool Truncate(int64_t size) override {
    LARGE_INTEGER pos{};
    pos.QuadPart = size;
    // SetEndOfFile cuts or extends at the current position, so the position must be moved first;
    // it stays at `size` afterwards.
    if (SetFilePointerEx(handle_, pos, nullptr, FILE_BEGIN) && SetEndOfFile(handle_)) return true;
    error_ = static_cast<int>(GetLastError());
    return false;
  }

  bool SeekEnd() override {
    LARGE_INTEGER zero{};
    if (SetFilePointerEx(handle_, zero, nullptr, FILE_END)) return true;
    error_ = static_cast<int>(GetLastError());
    return false;
  }

  bool Seek(int64_t pos) override {
    LARGE_INTEGER to{};
    to.QuadPart = pos;
    if (SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return true;
    error_ = static_cast<int>(GetLastError());
    return false;
  }

  int Error() const override { return error_; }

 private:
  HANDLE handle_;
  bool append_;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<LogFile> OpenLogFile(const std::string& utf8_path, FileMode mode, int* error) {
  // char16_t and WCHAR are both 16 bits wide here, so the cast below changes the pointer type and
  // not the text.
  const std::u16string path = to_wide(utf8_path, CP_UTF8);
  const bool append = mode == FileMode::kAppend;
  // Other processes may append to the same file ("ab" sharing).
  HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()),
                              append ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              append ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so a null check would miss
  // it.
  if (handle == INVALID_HANDLE_VALUE) {
    if (error != nullptr) *error = static_cast<int>(GetLastError());
    return nullptr;
  }
  auto file = std::make_unique<Win32File>(handle, append);
  if (append) file->SeekEnd();
  return file;
}

std::string ErrorText(int error) {
  char16_t text[512] = {};
  // IGNORE_INSERTS leaves placeholders such as %1 in the text, since no arguments are passed to
  // fill them. n is 0 when the system has no text for the code, and the result is then empty.
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(text), 512, nullptr);
  // System messages end in a line break; the text is cut at the first one so that it fits inside a
  // log line.
  DWORD len = 0;
  while (len < n && text[len] != u'\r' && text[len] != u'\n') ++len;
  char out[1024];
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(text),
                                        static_cast<int>(len), out, sizeof(out), nullptr, nullptr);
  return std::string(out, bytes > 0 ? static_cast<size_t>(bytes) : 0);
}

}  // namespace kesk::comm
