/*
 * Reads another process's memory through ReadProcessMemory and converts text between UTF-16 and
 * the system's ANSI code page. Both conversions call the system twice, first to measure and then
 * to fill a string of that length; a failed measurement gives an empty string.
 */
#include "reporter/analysis/process_reader_win.h"

#include "reporter/analysis/win_text_p.h"

namespace pavoke::reporter {

size_t HandleProcess::Read(uint64_t address, void* out, size_t size) {
  SIZE_T copied = 0;
  if (!ReadProcessMemory(process_, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), out,
                         size, &copied)) {
    // A later successful read leaves this value in place, so it tells something only right after a
    // failed one.
    error_ = GetLastError();
  }
  return copied <= size ? copied : 0;
}

std::string ToAnsi(std::u16string_view text) {
  if (text.empty()) return std::string();
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  // The length is passed explicitly, so n counts no terminator.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
  }
  return out;
}

std::u16string FromAnsi(std::string_view text) {
  if (text.empty()) return std::u16string();
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(n > 0 ? n : 0, u'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
  }
  return out;
}

}  // namespace pavoke::reporter
