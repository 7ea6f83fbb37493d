/*
 * Converts between the encodings through a temporary standard string, which is then copied with
 * its terminator into the caller's ByteBuffer, and adds two helpers that split and search byte
 * strings. The functions share no state.
 */
#include "ime/base/string_conv.h"

#include <cstring>
#include <string_view>

#include "platform/utf.h"

namespace pavoke::ime {
int32_t Utf8ToWide(const char* text, ByteBuffer* out) {
  if (text == nullptr || *text == '\0') return 0;
  const size_t length = std::strlen(text);
  // The buffer's size is an int32 byte count; a byte gives at most one unit.
  if (length > (INT32_MAX - 2) / 2) return 0;
  const std::u16string wide = platform::Utf8ToUtf16(std::string_view(text, length));
  // Sized in bytes: three units need 3 * 2 + 2 = 8.
  auto* dest = static_cast<char16_t*>(out->Allocate(static_cast<int32_t>(wide.size() * 2 + 2)));
  if (dest == nullptr) return 0;
  std::memcpy(dest, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  return static_cast<int32_t>(wide.size());
}

int32_t WideToUtf8(const char16_t* text, ByteBuffer* out) {
  if (text == nullptr || *text == u'\0') return 0;
  const std::u16string_view wide(text);
  // A unit gives at most three bytes.
  if (wide.size() > (INT32_MAX - 1) / 3) return 0;
  const std::string utf8 = platform::Utf16ToUtf8(wide);
  auto* dest = static_cast<char*>(out->Allocate(static_cast<int32_t>(utf8.size() + 1)));
  if (dest == nullptr) return 0;
  std::memcpy(dest, utf8.c_str(), utf8.size() + 1);
  return static_cast<int32_t>(utf8.size());
}

void SplitString(std::string text, const std::string& delimiter, std::vector<std::string>* out) {
  if (delimiter.empty()) {
    if (!text.empty()) out->push_back(std::move(text));
    return;
  }
  // With "a,,b" and ",", start goes 0, 2, 3, 5: "a" is added, the empty piece at 2 is skipped, "b"
  // is added, and 5 is past the size 4. After the last piece, start always passes the size, which
  // ends the loop.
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
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (size_t i = 0; i < set_count; ++i) member[static_cast<unsigned char>(set[i])] = true;
  for (size_t i = 0; i < count; ++i) {
    if (!member[static_cast<unsigned char>(bytes[i])]) return static_cast<int64_t>(i);
  }
  return -1;
}

}  // namespace pavoke::ime
