// UTF-16 texts of the portable code handed to and from Win32: WCHAR is char16_t under Winelib
// and a 2-byte wchar_t under MinGW, the same units either way.
#pragma once

#include <string>

#include "platform/win32.h"

namespace pavoke::reporter::detail {

inline const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }
inline const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }
inline WCHAR* W(char16_t* s) { return reinterpret_cast<WCHAR*>(s); }
inline std::u16string U(const WCHAR* s) {
  return s == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(s));
}
inline std::u16string U(const WCHAR* s, size_t n) {
  return std::u16string(reinterpret_cast<const char16_t*>(s), n);
}

// The last system error as the log lines print it with "%ld" and "%lu".
inline std::u16string ErrorText(DWORD error, bool as_signed) {
  std::u16string out;
  uint64_t v = as_signed && static_cast<LONG>(error) < 0
                   ? static_cast<uint64_t>(-static_cast<int64_t>(static_cast<LONG>(error)))
                   : error;
  do {
    out.insert(out.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v != 0);
  if (as_signed && static_cast<LONG>(error) < 0) out.insert(out.begin(), u'-');
  return out;
}

}  // namespace pavoke::reporter::detail
