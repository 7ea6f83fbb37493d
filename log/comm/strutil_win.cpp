/*
 * Converts text in a given code page to UTF-16, returning an empty string when the conversion
 * fails.
 */
#include "log/comm/strutil.h"
#include "platform/win32.h"

namespace kesk::comm {

std::u16string to_wide(std::string_view text, unsigned code_page) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call just counts the units. The explicit length keeps a terminator out of the count.
  const int count = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (count <= 0) return {};
  std::u16string wide(static_cast<size_t>(count), u'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, reinterpret_cast<WCHAR*>(wide.data()),
                      count);
  return wide;
}

}  // namespace kesk::comm
