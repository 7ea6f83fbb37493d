// Base64 encoding over OpenSSL.
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <string>

#include "reporter/upload/payload_codec.h"

namespace pavoke::reporter {

int Base64Encode(const uint8_t* bytes, size_t length, char* buffer, size_t& capacity) {
  if (length > 0xBFFFFFFDu || length > INT_MAX / 4 * 3) return -1;
  const size_t needed = (length + 2) / 3 * 4;
  if (capacity < needed) return -1;
  // EVP_EncodeBlock writes a terminator behind the text.
  std::string text(needed + 1, '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(length));
  std::memcpy(buffer, text.data(), needed);
  capacity = needed;
  return 0;
}

}  // namespace pavoke::reporter
