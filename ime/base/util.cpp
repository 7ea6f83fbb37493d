/*
 * Implements Util on the converters of platform/utf.h.
 */
#include "ime/base/util.h"

#include "platform/utf.h"

namespace sorq {

int Util::WideToUtf8(const char16_t* text, std::string* out) {
  if (text == nullptr) return 0;
  *out = pavoke::platform::Utf16ToUtf8(text);
  // The added 1 counts the terminator, so empty text returns 1, not the failure value 0.
  return static_cast<int>(out->size()) + 1;
}

std::u16string Util::Utf8ToWide(std::string_view text) {
  return pavoke::platform::Utf8ToUtf16(text);
}

}  // namespace sorq
