// UTF-8 and UTF-16 conversions of the engine. Ill-formed input never fails: each broken
// sequence becomes U+FFFD, as the platform's converters do without flags.
#pragma once

#include <cstddef>
#include <string>

namespace UiLib::detail {

// Widens `length` bytes of UTF-8 into `out`, which holds at least the returned count of
// units; a null `out` only measures. Zero bytes are converted like any other character.
size_t Utf8ToUtf16(const char* bytes, size_t length, char16_t* out);

// Up to the terminator. A surrogate pair becomes one four-byte sequence; a lone surrogate
// becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);

}  // namespace UiLib::detail
