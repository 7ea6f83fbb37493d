// UTF-8 and UTF-16 for file names and log texts.
#pragma once

#include <string>
#include <string_view>

namespace pavoke::qvkv {

// Converts up to the first NUL; invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace pavoke::qvkv
