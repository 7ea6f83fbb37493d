/*
 * Classifies and steps through UTF-16 text and reads numbers from it without the C run time's wide
 * functions. ASCII is handled by plain range checks, and ICU is asked only about units beyond it.
 * The number readers clamp instead of overflowing and stop at the first unit that is no digit.
 * Texts must be non-null and end with a terminator, which is what ends the loops.
 */
#include "ui/UiLib/Core/base/detail/wide_char.h"

#include <unicode/uchar.h>

#include <cstdint>

namespace UiLib::detail {

namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The C locale's white space of the wide integer readers.
bool IsNumberSpace(char16_t u) { return u == u' ' || (u >= u'\t' && u <= u'\r'); }

int HexDigit(char16_t u) {
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

}  // namespace

bool IsAlnum(char16_t unit) {
  if (unit < 0x80) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
           (unit >= u'A' && unit <= u'Z');
  }
  return u_isalnum(static_cast<UChar32>(unit)) != 0;
}

const char16_t* CharNext(const char16_t* text) {
  if (*text == u'\0') return text;
  const char16_t* p = text + 1;
  // Looking at *p is fine because *text is not the terminator. An unpaired high surrogate moves by
  // one unit.
  if (IsHighSurrogate(*text) && IsLowSurrogate(*p)) ++p;
  while (*p >= 0x300 && u_charType(static_cast<UChar32>(*p)) == U_NON_SPACING_MARK) ++p;
  return p;
}

int32_t ParseDecimal(const char16_t* text, const char16_t** end) {
  const char16_t* p = text;
  while (IsNumberSpace(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') {
    negative = *p == u'-';
    ++p;
  }
  // A sign without digits counts as no number, so `end` goes back to the very start, before any
  // white space.
  if (*p < u'0' || *p > u'9') {
    if (end != nullptr) *end = text;
    return 0;
  }
  // Past the 32-bit range the value stays clamped while the digits are still consumed.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    // Clamping after each digit keeps the value at 2^31 or less, so the next multiplication cannot
    // overflow 64 bits. "-2147483649" ends as INT32_MIN.
    if (value > limit) value = limit;
  }
  if (end != nullptr) *end = p;
  return static_cast<int32_t>(negative ? -value : value);
}

// Takes no sign, white space or prefix: "1Fg" gives 1 * 16 + 15 = 31, while "0x10" stops at the x
// and gives 0.
uint32_t ParseHex(const char16_t* text) {
  uint64_t value = 0;
  for (int d = HexDigit(*text); d >= 0; d = HexDigit(*++text)) {
    value = value * 16 + static_cast<uint64_t>(d);
    if (value > UINT32_MAX) value = UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

bool EqualsAsciiNoCase(const char16_t* a, const char16_t* b) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  // At least one text has ended here, so they are equal only if both have.
  return *a == *b;
}

}  // namespace UiLib::detail
