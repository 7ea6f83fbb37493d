// The payload decoders: percent-decoding, the server's Base64 rules and RC4.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "reporter/upload/payload_codec.h"

using namespace pavoke::reporter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (PercentDecode(text).size() > size) abort();
  std::vector<uint8_t> buffer(size + 1);
  size_t capacity = buffer.size();
  if (Base64Decode(text.data(), size, buffer.data(), capacity) == 0 && capacity > size) abort();
  const std::string bytes = UrlDecodeBase64(text);
  // Whatever decodes encodes back to text that decodes to the same bytes.
  if (!bytes.empty() && UrlDecodeBase64(UrlEncodeBase64(bytes)) != bytes) abort();
  if (DecryptPayload(text, "PLQWNRTBZXCVGMYUPLQWNRTBZXCVGMYUPLQWN").size() > size) abort();
  return 0;
}
