// The report server's payload: RC4 over the record text, then Base64 with "+", "/" and "="
// percent-encoded; and the reverse for its replies, with the server's decoding rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pavoke::reporter {

// The RC4 stream cipher: key schedule over 256 state bytes, no keystream bytes dropped.
struct Rc4State {
  std::array<uint8_t, 256> s{};
  uint8_t i = 0;
  uint8_t j = 0;
};
void Rc4Init(Rc4State& state, const uint8_t* key, size_t key_length);
// `input` and `output` may be the same buffer.
void Rc4Crypt(Rc4State& state, const uint8_t* input, uint8_t* output, size_t length);

// Standard Base64 with "=" padding and no line breaks. On entry `capacity` is the room of
// `buffer`; on success it holds the length written (no terminator). -1 when the room is below
// 4 * ceil(length / 3) or the length is out of range.
int Base64Encode(const uint8_t* bytes, size_t length, char* buffer, size_t& capacity);
// The server's decoder: bytes outside the alphabet are skipped, a blank reads as "+", it stops
// at a NUL, the end or the first "="; "=" after 0 or 1 characters of a group fails. -1 also
// when the room is below length + 1. On success `capacity` holds the decoded length and a NUL
// is written behind the bytes.
int Base64Decode(const char* text, size_t length, uint8_t* buffer, size_t& capacity);

// Letters, digits and "-_.!~*'()" stay; every other byte becomes "%XX" (upper-case digits).
std::string PercentEncode(std::string_view bytes);
// "%XX" becomes its byte when two characters follow the "%"; a "%" among the last two
// characters stays as it is.
std::string PercentDecode(std::string_view text);

std::string UrlEncodeBase64(const uint8_t* bytes, size_t length);
inline std::string UrlEncodeBase64(std::string_view bytes) {
  return UrlEncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
// Percent-decoding, then Base64 decoding; empty for empty input or a text the decoder rejects.
std::string UrlDecodeBase64(std::string_view text);

// RC4 with the payload key, then URL-safe Base64.
std::string EncryptPayload(std::string_view text, std::string_view key);
// The reverse; the text runs to the first NUL byte.
std::string DecryptPayload(std::string_view text, std::string_view key);

}  // namespace pavoke::reporter
