/*
 * Turns text into the form the report server takes and back: RC4, Base64 and percent-encoding on
 * the way out, the same steps reversed on the way in. EncryptPayload and DecryptPayload each build
 * a fresh Rc4State from the key, so one payload can be read without any other. Between the steps
 * the bytes may hold NULs and travel with an explicit length; only the final decrypted text is cut
 * at one. Base64 that the decoder rejects comes back from UrlDecodeBase64 as an empty string, just
 * as empty input does.
 */
#include "reporter/upload/payload_codec.h"

#include <cstring>
#include <utility>
#include <vector>

namespace pavoke::reporter {

void Rc4Init(Rc4State& state, const uint8_t* key, size_t key_length) {
  for (int n = 0; n < 256; ++n) state.s[n] = static_cast<uint8_t>(n);
  state.i = state.j = 0;
  // Without this return the modulo below would divide by zero.
  if (key_length == 0) return;
  uint8_t j = 0;
  for (size_t n = 0; n < 256; ++n) {
    j = static_cast<uint8_t>(j + state.s[n] + key[n % key_length]);
    std::swap(state.s[n], state.s[j]);
  }
}

void Rc4Crypt(Rc4State& state, const uint8_t* input, uint8_t* output, size_t length) {
  uint8_t i = state.i, j = state.j;
  for (size_t n = 0; n < length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state.s[i]);
    std::swap(state.s[i], state.s[j]);
    // The XOR makes the same call encrypt and decrypt. input[n] is read before output[n] is
    // written, which is what lets both be one buffer.
    output[n] = input[n] ^ state.s[static_cast<uint8_t>(state.s[i] + state.s[j])];
  }
  // Stored back so that a further call goes on in the keystream where this one stopped.
  state.i = i;
  state.j = j;
}

namespace {

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == ' ') return 62;
  if (c == '/') return 63;
  return -1;
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("-_.!~*'()", c) != nullptr);  // strchr finds the terminator
}

// Lower-case digits are read too; a "%" without two digits behind it stays as it is.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int Base64Decode(const char* text, size_t length, uint8_t* buffer, size_t& capacity) {
  // SIZE_MAX is refused first because length + 1 would wrap to 0 and pass the room test. With that
  // room no write below needs a check: the bytes never outnumber the characters, and one place is
  // left for the NUL.
  if (length == SIZE_MAX || capacity < length + 1) return -1;
  size_t out = 0;
  uint32_t group = 0;
  int count = 0;
  for (size_t n = 0; n < length && text[n] != '\0'; ++n) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    if (c == '=') {
      if (count < 2) return -1;
      break;
    }
    const int value = Base64Value(c);
    // Skipped before it is counted, so a line break inside a group does not shift the bits.
    if (value < 0) continue;
    // "TWFu" has the values 19, 22, 5 and 46, which make 0x4D616E, the bytes of "Man".
    group = (group << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      buffer[out++] = static_cast<uint8_t>(group >> 16);
      buffer[out++] = static_cast<uint8_t>(group >> 8);
      buffer[out++] = static_cast<uint8_t>(group);
      group = 0;
      count = 0;
    }
  }
  // A group cut short by "=" or the end gives the whole bytes it holds.
  if (count == 2) {
    // Two characters hold 12 bits, of which the low 4 are padding: "TQ==" gives 1232, and 1232 >>
    // 4 is 77, "M". A single character left at the end holds no whole byte and is dropped.
    buffer[out++] = static_cast<uint8_t>(group >> 4);
  } else if (count == 3) {
    buffer[out++] = static_cast<uint8_t>(group >> 10);
    buffer[out++] = static_cast<uint8_t>(group >> 2);
  }
  buffer[out] = 0;
  capacity = out;
  return 0;
}

std::string PercentEncode(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    // A negative char would index kHex out of range.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t n = 0; n < text.size(); ++n) {
    // The bounds are tested before the digits are read. "%2B" gives 2 and 11, so 43, "+"; "%2" and
    // "%zz" pass through unchanged.
    const int high = n + 2 < text.size() ? HexValue(text[n + 1]) : -1;
    const int low = n + 2 < text.size() ? HexValue(text[n + 2]) : -1;
    if (text[n] == '%' && high >= 0 && low >= 0) {
      out += static_cast<char>((high << 4) | low);
      n += 2;
    } else {
      out += text[n];
    }
  }
  return out;
}

std::string UrlEncodeBase64(const uint8_t* bytes, size_t length) {
  // Four characters for each started group of three bytes: 4 bytes need (4 + 2) / 3 * 4 = 8.
  size_t capacity = (length + 2) / 3 * 4;
  std::string base64(capacity, '\0');
  if (Base64Encode(bytes, length, base64.data(), capacity) != 0) return {};
  base64.resize(capacity);
  return PercentEncode(base64);
}

std::string UrlDecodeBase64(std::string_view text) {
  if (text.empty()) return {};
  const std::string base64 = PercentDecode(text);
  std::vector<uint8_t> buffer(base64.size() + 1);
  size_t capacity = buffer.size();
  if (Base64Decode(base64.data(), base64.size(), buffer.data(), capacity) != 0) return {};
  return std::string(reinterpret_cast<const char*>(buffer.data()), capacity);
}

std::string EncryptPayload(std::string_view text, std::string_view key) {
  std::string bytes(text);
  Rc4State state;
  Rc4Init(state, reinterpret_cast<const uint8_t*>(key.data()), key.size());
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  Rc4Crypt(state, data, data, bytes.size());
  return UrlEncodeBase64(bytes);
}

std::string DecryptPayload(std::string_view text, std::string_view key) {
  std::string bytes = UrlDecodeBase64(text);
  Rc4State state;
  Rc4Init(state, reinterpret_cast<const uint8_t*>(key.data()), key.size());
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  Rc4Crypt(state, data, data, bytes.size());
  // Cuts the text at its first NUL; a payload that did not decode is empty already and stays so.
  bytes.resize(std::strlen(bytes.c_str()));
  return bytes;
}

}  // namespace pavoke::reporter
