// Between the portable core's UTF-16 texts and MinGW's WCHAR (a 2-byte wchar_t): the same
// units, seen through another type; and the narrow texts of the system's ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace pavoke::reporter {

inline const wchar_t* W(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline std::u16string U(const wchar_t* text) {
  return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text))
                         : std::u16string();
}
std::string ToAnsi(std::u16string_view text);
std::u16string FromAnsi(std::string_view text);

}  // namespace pavoke::reporter
