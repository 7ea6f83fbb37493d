// Base64 encoding over the platform's CryptoAPI.
#include <cstring>
#include <string>

#include "platform/win32.h"
#include "reporter/upload/payload_codec.h"

namespace pavoke::reporter {

int Base64Encode(const uint8_t* bytes, size_t length, char* buffer, size_t& capacity) {
  if (length > 0xBFFFFFFDu) return -1;
  const size_t needed = (length + 2) / 3 * 4;
  if (capacity < needed) return -1;
  if (length == 0) {
    capacity = 0;
    return 0;
  }
  // CryptBinaryToStringA counts and writes a terminator behind the text.
  std::string text(needed + 1, '\0');
  DWORD size = static_cast<DWORD>(text.size());
  if (!CryptBinaryToStringA(bytes, static_cast<DWORD>(length),
                            CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, text.data(), &size) ||
      size != needed) {
    return -1;
  }
  std::memcpy(buffer, text.data(), needed);
  capacity = needed;
  return 0;
}

}  // namespace pavoke::reporter
