// Conversions between UTF-8 and UTF-16, splitting at a delimiter, and byte-set search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ime/base/byte_buffer.h"

namespace pavoke::ime {

// Converts a NUL-terminated UTF-8 text into `out` as UTF-16 units followed by a terminator.
// Invalid bytes become U+FFFD, one for each maximal invalid sequence, as the Windows
// conversion does. Returns the number of units written; a null or empty text returns 0 and
// leaves `out` as it was; a failed allocation returns 0 and leaves `out` empty.
int32_t Utf8ToWide(const char* text, ByteBuffer* out);

// Converts a NUL-terminated UTF-16 text into `out` as UTF-8 bytes followed by a terminator.
// An unpaired surrogate becomes U+FFFD. Returns the number of bytes written; a null or empty
// text returns 0 and leaves `out` as it was; a failed allocation returns 0 and leaves `out`
// empty.
int32_t WideToUtf8(const char16_t* text, ByteBuffer* out);

// Appends to `out`, in order, every non-empty piece of `text` between occurrences of
// `delimiter`; `out` is not cleared first. An empty delimiter yields the text as one piece.
void SplitString(std::string text, const std::string& delimiter, std::vector<std::string>* out);

// Index of the first of `count` bytes that is not among the `set_count` bytes of `set`, or -1
// when every byte is in the set or `count` is 0.
int64_t FindFirstNotOf(const char* bytes, size_t count, const char* set, size_t set_count);

}  // namespace pavoke::ime
