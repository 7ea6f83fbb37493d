// printf-style formatting into UTF-16 text, with the C run time's rules on Windows (the
// Linux wide printf works on 4-byte characters and cannot be used for Windows text).
//
// Conversions: %d %i %u %x %X %c %s %p %%, with the flags '-' and '0', a width and a
// precision (digits or '*'). %s takes a UTF-16 string (null prints "(null)"), %c one UTF-16
// unit, %p a pointer as 16 upper-case hexadecimal digits. Sizes are Windows': no modifier and
// 'l' are 32 bits, "ll" and "I64" 64 bits, 'z' and 'I' the size of a pointer, 'h' 16 bits.
// Anything else after '%' is copied as it stands.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace pavoke::ime {

// Writes the text and a terminator into `out`, which holds `out_units` units (at least 1).
// Returns the number of units written without the terminator, or -1 when the text did not
// fit and was cut to out_units - 1 units.
int32_t FormatWideV(char16_t* out, size_t out_units, const char16_t* pattern, va_list args);
int32_t FormatWide(char16_t* out, size_t out_units, const char16_t* pattern, ...);

}  // namespace pavoke::ime
