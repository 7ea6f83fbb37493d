// The engine's character tests and number readers over UTF-16 text. They stand in for the C
// run time's wide functions, whose glibc versions work on 4-byte characters.
#pragma once

#include <cstdint>

// The A/W guard macro of the Windows headers would hide the function of this name.
#undef CharNext

namespace UiLib::detail {

// Letters and digits as the C run time's wide alphanumeric test counts them, one unit at a
// time (a surrogate unit is neither).
bool IsAlnum(char16_t unit);

// One character on: a surrogate pair and the combining marks that follow move as one; the
// terminator does not move.
const char16_t* CharNext(const char16_t* text);
inline char16_t* CharNext(char16_t* text) {
  return const_cast<char16_t*>(CharNext(static_cast<const char16_t*>(text)));
}

// A base-10 integer as wcstol reads it: leading white space, an optional sign, digits,
// clamped to the 32-bit range. `end` (when given) receives the position behind the digits,
// or `text` itself when there are none (the value is then 0).
int32_t ParseDecimal(const char16_t* text, const char16_t** end = nullptr);

// Equal when the texts differ only in the case of ASCII letters.
bool EqualsAsciiNoCase(const char16_t* a, const char16_t* b);

// Hexadecimal digits from the start of the text, clamped to 32 bits; 0 without digits.
uint32_t ParseHex(const char16_t* text);

}  // namespace UiLib::detail
