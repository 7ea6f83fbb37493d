// The one conversion between UTF-8 and UTF-16 of the whole tree, portable and the same in
// every configuration. Invalid input becomes U+FFFD as in the Unicode practice the Windows
// conversion follows: one for each maximal invalid start of a UTF-8 sequence, one for each
// unpaired surrogate. The whole view is converted, NUL units included.
#pragma once

#include <string>
#include <string_view>

namespace pavoke::platform {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace pavoke::platform
