#include "ime/base/string_conv.h"

#include <cstring>

namespace pavoke::ime {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `p` (before `end`) and advances `p`. A malformed sequence gives
// U+FFFD and advances past its longest valid-looking start only, so the byte that broke it
// starts the next sequence.
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end) {
  const unsigned char lead = *p++;
  if (lead < 0x80) return lead;
  int trail = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong forms
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong forms
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return kReplacement;
  }
  for (int i = 0; i < trail; ++i) {
    if (p == end || *p < low || *p > high) return kReplacement;
    value = (value << 6) | (*p++ & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return value;
}

// Decodes one code point of UTF-16 at `p` and advances `p`.
char32_t DecodeUtf16(const char16_t*& p) {
  const char16_t unit = *p++;
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF) {
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (*p++ - 0xDC00);
  }
  return kReplacement;
}

int Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void PutUtf8(char32_t c, unsigned char*& out) {
  if (c < 0x80) {
    *out++ = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

int32_t Utf8ToWide(const char* text, ByteBuffer* out) {
  if (text == nullptr || *text == '\0') return 0;
  const auto* begin = reinterpret_cast<const unsigned char*>(text);
  const auto* end = begin + std::strlen(text);
  int64_t units = 0;
  for (const unsigned char* p = begin; p != end;) units += DecodeUtf8(p, end) > 0xFFFF ? 2 : 1;
  // The buffer's size is an int32 byte count.
  if (units > (INT32_MAX - 2) / 2) return 0;
  auto* dest = static_cast<char16_t*>(out->Allocate(static_cast<int32_t>(units * 2 + 2)));
  if (dest == nullptr) return 0;
  for (const unsigned char* p = begin; p != end;) {
    const char32_t c = DecodeUtf8(p, end);
    if (c > 0xFFFF) {
      *dest++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *dest++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *dest++ = static_cast<char16_t>(c);
    }
  }
  *dest = u'\0';
  return static_cast<int32_t>(units);
}

int32_t WideToUtf8(const char16_t* text, ByteBuffer* out) {
  if (text == nullptr || *text == u'\0') return 0;
  int64_t bytes = 0;
  for (const char16_t* p = text; *p != u'\0';) bytes += Utf8Length(DecodeUtf16(p));
  if (bytes > INT32_MAX - 1) return 0;
  auto* dest = static_cast<unsigned char*>(out->Allocate(static_cast<int32_t>(bytes + 1)));
  if (dest == nullptr) return 0;
  for (const char16_t* p = text; *p != u'\0';) PutUtf8(DecodeUtf16(p), dest);
  *dest = '\0';
  return static_cast<int32_t>(bytes);
}

void SplitString(std::string text, const std::string& delimiter, std::vector<std::string>* out) {
  if (delimiter.empty()) {
    if (!text.empty()) out->push_back(std::move(text));
    return;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t next = text.find(delimiter, start);
    if (next == std::string::npos) next = text.size();
    if (next > start) out->push_back(text.substr(start, next - start));
    start = next + delimiter.size();
  }
}

int64_t FindFirstNotOf(const char* bytes, size_t count, const char* set, size_t set_count) {
  if (count == 0) return -1;
  bool member[256] = {};
  for (size_t i = 0; i < set_count; ++i) member[static_cast<unsigned char>(set[i])] = true;
  for (size_t i = 0; i < count; ++i) {
    if (!member[static_cast<unsigned char>(bytes[i])]) return static_cast<int64_t>(i);
  }
  return -1;
}

}  // namespace pavoke::ime
