// The few printf forms the crash report uses, spelled out so that every build writes the same
// text: "%p" is the pointer-sized value in upper-case hexadecimal, zero-padded to the word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reporter/core/crash_block_copy.h"

namespace pavoke::reporter {

std::string PointerText(uint64_t value, BlockLayout layout);
// Upper-case hexadecimal, zero-padded to `digits`.
std::string HexText(uint64_t value, int digits);
// "%x" / "%X": no padding.
std::string ShortHexText(uint64_t value, bool lower);
std::string DecimalDigits(uint64_t value);
// Widens ASCII (and any byte, as Latin-1) one unit per byte.
std::u16string WidenBytes(std::string_view text);

}  // namespace pavoke::reporter
