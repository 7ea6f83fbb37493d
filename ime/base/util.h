// UTF-8 and UTF-16 conversions for the Windows calls of the IME code base (platform/utf.h).
#pragma once

#include <string>
#include <string_view>

namespace sorq {

class Util {
 public:
  // Converts the NUL-terminated `text`. Returns the converted length including the
  // terminator; 0 on failure, with `out` left as it was.
  static int WideToUtf8(const char16_t* text, std::string* out);
  // The UTF-16 form of `text`; empty when the text is empty or cannot be converted, which
  // callers treat as a failed conversion.
  static std::u16string Utf8ToWide(std::string_view text);
};

}  // namespace sorq
