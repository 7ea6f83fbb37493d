/*
 * Converts between UTF-8 and UTF-16, one code point at a time. Utf8ToUtf16 lets DecodeOne take a
 * character off the bytes and writes it as one or two units; Utf16ToUtf8 joins surrogate pairs
 * first and hands the code points to AppendUtf8. Broken input turns into U+FFFD both ways, so
 * neither direction reports an error.
 */
#include "ui/UiLib/Core/detail/utf.h"

#include <cstdint>

namespace UiLib::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at bytes[*pos] and moves past it. A broken sequence gives U+FFFD
// and moves past its longest valid start only (at least one byte).
char32_t DecodeOne(const unsigned char* bytes, size_t length, size_t* pos) {
  // The caller guarantees *pos < length. The lead byte is consumed whatever it is, so the loop in
  // Utf8ToUtf16 always advances.
  const unsigned char lead = bytes[*pos];
  ++*pos;
  if (lead < 0x80) return lead;
  int more;
  char32_t c;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    // Stray continuation bytes, 0xC0, 0xC1 and anything above 0xF4 end here.
    return kReplacement;
  }
  for (int i = 0; i < more; ++i) {
    if (*pos >= length) return kReplacement;
    const unsigned char b = bytes[*pos];
    const unsigned char lo = i == 0 ? low : 0x80;
    const unsigned char hi = i == 0 ? high : 0xBF;
    // The offending byte is not consumed but decoded next as a lead: E2 82 41 gives U+FFFD, then
    // A.
    if (b < lo || b > hi) return kReplacement;
    c = (c << 6) | (b & 0x3F);
    ++*pos;
  }
  return c;
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

size_t Utf8ToUtf16(const char* bytes, size_t length, char16_t* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  size_t pos = 0, units = 0;
  while (pos < length) {
    const char32_t c = DecodeOne(in, length, &pos);
    if (c >= 0x10000) {
      if (out != nullptr) {
        // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
        // 0x200, give 0xDE00.
        out[units] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out[units + 1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
      units += 2;
    } else {
      if (out != nullptr) out[units] = static_cast<char16_t>(c);
      ++units;
    }
  }
  return units;
}

std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; *p != u'\0'; ++p) {
    char32_t c = *p;
    // Reading p[1] stays in bounds: at the last character it is the terminator, which is no low
    // surrogate.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

}  // namespace UiLib::detail
