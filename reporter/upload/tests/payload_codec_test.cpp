/*
 * Checks the layers that turn a record into request text and back: the RC4 stream, Base64, percent
 * encoding and the payload functions that stack them. The lower layers are compared with known
 * vectors, and in native builds with OpenSSL, so the payload test can lean on the local Rc4 helper
 * for its expected bytes. The decoders accept more than the encoders produce, and tables fix what
 * they skip, where they stop and what they refuse. The keystream position lives in Rc4State, so
 * the calls on one state must follow the order of the data.
 */
#include "reporter/upload/payload_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef PAVOKE_NATIVE
#include <openssl/evp.h>
#include <openssl/provider.h>
#endif

namespace pavoke::reporter {
namespace {

// 37 characters: a block of 16 twice, then its first 5. The tests that pass a key length as a
// number write 37, so a change of length here must reach them too.
const char kPayloadKey[] = "PLQWNRTBZXCVGMYUPLQWNRTBZXCVGMYUPLQWN";

// Walks the bytes as unsigned char: a signed char of 0x80 or above would give a negative index
// into the digits. Upper case matches the expected vectors.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Starts a fresh state for each call, so the keystream begins at its first byte every time. RC4
// XORs that stream onto the text, so the same helper encrypts and decrypts.
std::string Rc4(const std::string& key, const std::string& text) {
  Rc4State state;
  Rc4Init(state, reinterpret_cast<const uint8_t*>(key.data()), key.size());
  std::string out(text.size(), '\0');
  Rc4Crypt(state, reinterpret_cast<const uint8_t*>(text.data()),
           reinterpret_cast<uint8_t*>(out.data()), text.size());
  return out;
}

TEST(Rc4, KnownVectors) {
  EXPECT_EQ(Hex(Rc4("Key", "Plaintext")), "BBF316E8D940AF0AD3");
  EXPECT_EQ(Hex(Rc4("Wiki", "pedia")), "1021BF0420");
  EXPECT_EQ(Hex(Rc4("Secret", "Attack at dawn")), "459448701A190F4FA514250A38D4");
}

// Encrypts 5 bytes and then the rest on one state, in place, and expects the same bytes as one
// call over the whole text. If the second call restarted the keystream, everything from byte 5 on
// would differ.
TEST(Rc4, StreamContinuesAcrossCalls) {
  Rc4State state;
  Rc4Init(state, reinterpret_cast<const uint8_t*>(kPayloadKey), 37);
  std::string text = "Attack at dawn, then again at dusk";
  std::string split = text;
  auto* data = reinterpret_cast<uint8_t*>(split.data());
  Rc4Crypt(state, data, data, 5);
  Rc4Crypt(state, data + 5, data + 5, split.size() - 5);
  EXPECT_EQ(split, Rc4(kPayloadKey, text));
}

#ifdef PAVOKE_NATIVE
// OpenSSL's RC4 (legacy provider) reads the payload key back independently.
TEST(Rc4, MatchesOpenSslWithThePayloadKey) {
  // RC4 is in OpenSSL's legacy provider. Loading any provider explicitly turns off the automatic
  // loading of the default one, hence the second load.
  OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
  ASSERT_NE(legacy, nullptr);
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "RC4", "provider=legacy");
  ASSERT_NE(cipher, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The cipher is set without a key first, because the length must be 37 before the key is read;
  // RC4 would otherwise take its default of 16 bytes.
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_set_key_length(ctx, 37), 1);
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx, nullptr, reinterpret_cast<const unsigned char*>(kPayloadKey),
                                nullptr, nullptr),
            1);
  std::string text(1000, '\0');
  // Steps of 7 modulo 256 run through every byte value (3, 10, 17 and so on), and 1000 bytes carry
  // the cipher's 8-bit index round more than three times.
  for (size_t n = 0; n < text.size(); ++n) text[n] = static_cast<char>(n * 7 + 3);
  std::string expected(text.size(), '\0');
  int length = 0;
  ASSERT_EQ(EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(expected.data()), &length,
                              reinterpret_cast<const unsigned char*>(text.data()),
                              static_cast<int>(text.size())),
            1);
  EXPECT_EQ(Rc4(kPayloadKey, text), expected);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  OSSL_PROVIDER_unload(legacy);
  OSSL_PROVIDER_unload(base);
}
#endif

// The capacity goes in as the room in the buffer and comes back as the length written. Each buffer
// is exactly as long as the expected text, which also shows that the encoder asks for no room for
// a terminator.
TEST(Base64, EncodesTheRfcVectors) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"", ""},
                                                                  {"f", "Zg=="},
                                                                  {"fo", "Zm8="},
                                                                  {"foo", "Zm9v"},
                                                                  {"foob", "Zm9vYg=="},
                                                                  {"fooba", "Zm9vYmE="},
                                                                  {"foobar", "Zm9vYmFy"}};
  for (const auto& [bytes, text] : cases) {
    std::string buffer(text.size(), '#');
    size_t capacity = buffer.size();
    ASSERT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                           buffer.data(), capacity),
              0)
        << bytes;
    EXPECT_EQ(buffer.substr(0, capacity), text);
  }
  // No line breaks however long the input.
  std::string long_input(300, '\xFB');
  EXPECT_EQ(UrlEncodeBase64(long_input).find('\n'), std::string::npos);
  // One byte still encodes to a full group of four characters, "Zg==", so a buffer of three must
  // be refused with -1.
  char small[3];
  size_t capacity = sizeof(small);
  EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>("f"), 1, small, capacity), -1);
}

// The expected bytes count only where the result is 0; after a refusal the buffer is not looked
// at.
struct DecodeCase {
  std::string text;
  int result;
  std::string bytes;
};

TEST(Base64, DecodesWithTheServerRules) {
  // The case with an embedded NUL gives its length of 9 explicitly, since a plain literal would
  // end at the NUL and never test the stop there.
  const std::vector<DecodeCase> cases = {
      {"Zm9vYmFy", 0, "foobar"},
      {"Zm9vYg==", 0, "foob"},
      {"Zm9vYmE=", 0, "fooba"},
      {"Zm9v\r\nYmFy", 0, "foobar"},  // bytes outside the alphabet are skipped
      {"Zm9v*Y#mFy", 0, "foobar"},
      {"+/+/", 0, "\xFB\xFF\xBF"},
      {" / /", 0, "\xFB\xFF\xBF"},               // a blank reads as "+"
      {"Zm9v=YmFy", -1, ""},                     // "=" after 0 characters of a group
      {"Zm9vY=", -1, ""},                        // after 1
      {"Zg==Zm9v", 0, "f"},                      // stops at the first "="
      {std::string("Zm9v\0YmFy", 9), 0, "foo"},  // and at a NUL
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    // Filling with 0xEE proves that the zero behind the decoded bytes was written by the decoder
    // and was not there before.
    std::vector<uint8_t> buffer(c.text.size() + 1, 0xEE);
    size_t capacity = buffer.size();
    ASSERT_EQ(Base64Decode(c.text.data(), c.text.size(), buffer.data(), capacity), c.result)
        << c.text;
    if (c.result != 0) continue;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), capacity), c.bytes) << c.text;
    EXPECT_EQ(buffer[capacity], 0) << "terminator behind " << c.text;
  }
  // The buffer must hold the input and one byte more.
  std::vector<uint8_t> buffer(8);
  // "Zm9vYmFy" decodes to only 6 bytes, yet 8 are refused: the check goes by the input's length
  // plus one, here 9, and not by the decoded size.
  size_t capacity = 8;
  EXPECT_EQ(Base64Decode("Zm9vYmFy", 8, buffer.data(), capacity), -1);
}

// Letters, digits and -_.!~*'() pass unchanged; every other byte tested becomes "%" and two
// upper-case digits. A blank becomes "%20" and not "+", and a NUL is encoded like other bytes
// instead of ending the text.
TEST(Percent, EncodesAllButTheUnreserved) {
  EXPECT_EQ(PercentEncode("AZaz09-_.!~*'()"), "AZaz09-_.!~*'()");
  EXPECT_EQ(PercentEncode("+/= &\x80\xFF"), "%2B%2F%3D%20%26%80%FF");
  EXPECT_EQ(PercentEncode(std::string("a\0b", 3)), "a%00b");
  // Of Base64 output only "+", "/" and "=" change.
  EXPECT_EQ(UrlEncodeBase64(std::string("\xFB\xFF\xBF\x00", 4)), "%2B%2F%2B%2FAA%3D%3D");
}

TEST(Percent, DecodesWithTheServerRules) {
  EXPECT_EQ(PercentDecode("%2B%2F%3D"), "+/=");
  EXPECT_EQ(PercentDecode("a%2Bb"), "a+b");
  EXPECT_EQ(PercentDecode("ab%2"), "ab%2");  // "%" among the last two characters stays
  EXPECT_EQ(PercentDecode("ab%"), "ab%");
  EXPECT_EQ(PercentDecode("%2b%zz"), "+%zz");  // lower-case digits read; no digits: kept
  EXPECT_EQ(UrlDecodeBase64("%2B%2F%2B%2FAA%3D%3D"), std::string("\xFB\xFF\xBF\x00", 4));
  EXPECT_EQ(UrlDecodeBase64(""), "");
  // "%3D" turns into "=" first, so Base64 sees "Zm9v=YmFy" and refuses it. The caller gets an
  // empty string, the same as for empty input.
  EXPECT_EQ(UrlDecodeBase64("Zm9v%3DYmFy"), "");  // bad padding: nothing
}

// Encryption is RC4, then Base64, then percent encoding. The result holds none of "+", "/", "=" or
// "&", so it can stand as a value in "key=1&data=..." without splitting the fields.
TEST(Payload, RoundTripsAndStopsAtNul) {
  const std::string record = "AppName=PavokeUpdate&Cmd=3&Version=3";
  const std::string data = EncryptPayload(record, kPayloadKey);
  EXPECT_EQ(data.find_first_of("+/=&"), std::string::npos);
  EXPECT_EQ(UrlDecodeBase64(data), Rc4(kPayloadKey, record));
  EXPECT_EQ(DecryptPayload(data, kPayloadKey), record);
  // The record is 11 bytes with a NUL after the sixth. All of it is encrypted, but the decrypted
  // text ends before the NUL, so "tail" is dropped.
  EXPECT_EQ(
      DecryptPayload(EncryptPayload(std::string("nRet=0\0tail", 11), kPayloadKey), kPayloadKey),
      "nRet=0");
  // This key differs only in its 37th character, so the test fails if the end of the key is
  // ignored.
  EXPECT_NE(DecryptPayload(data, "PLQWNRTBZXCVGMYUPLQWNRTBZXCVGMYUPLQWM"), record);
}

}  // namespace
}  // namespace pavoke::reporter
