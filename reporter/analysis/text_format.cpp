/*
 * Turns numbers and bytes into report text by plain digit and byte steps; both the pointer form
 * and the short form start from the one zero-filled hexadecimal routine.
 */
#include "reporter/analysis/text_format.h"

#include <algorithm>

namespace pavoke::reporter {

std::string HexText(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  // Digits that don't fit the width are dropped from the top: 0x1234 at 2 digits gives "34".
  for (int i = digits - 1; i >= 0 && value != 0; --i) {
    text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

std::string PointerText(uint64_t value, BlockLayout layout) {
  return layout == BlockLayout::k64 ? HexText(value, 16) : HexText(value & 0xFFFFFFFFu, 8);
}

std::string ShortHexText(uint64_t value, bool lower) {
  std::string text = HexText(value, 16);
  // For zero the search finds nothing, and the minimum then leaves one '0'.
  text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
  if (lower) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

std::string DecimalDigits(uint64_t value) { return std::to_string(value); }

std::u16string WidenBytes(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  // Without the unsigned step, a signed char 0xE9 would widen to 0xFFE9.
  for (const char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

}  // namespace pavoke::reporter
