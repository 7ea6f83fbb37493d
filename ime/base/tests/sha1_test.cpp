/*
 * Compares SHA-1 digests with known values. The digest is a string of raw bytes, so it is turned
 * into hex text before comparing.
 */
#include "ime/base/sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace sorq {
namespace {

// The loop variable is unsigned so that bytes from 0x80 up give a valid index. Byte 0x0f becomes
// "0f", keeping its leading zero.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

TEST(Sha1Digest, StandardVectors) {
  // Padding takes one marker byte and 8 length bytes in a 64-byte block: 55 + 1 + 8 = 64 just
  // fits, 56 needs a second block.
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // 56 bytes: the padding no longer fits into the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopq"
       "rlmnopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      // 55 bytes: the last length that fits into one block.
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Sha1Digest(c.input.data(), c.input.size())), c.digest)
        << "input of " << c.input.size() << " bytes";
  }
}

// The byte at index 12 is zero; treating the digest as a C string would cut it to 12 bytes.
TEST(Sha1Digest, DigestWithZeroBytesKeepsAllTwenty) {
  const char in = 0x0f;
  std::string d = Sha1Digest(&in, 1);
  ASSERT_EQ(d.size(), 20u);
  EXPECT_NE(d.find('\0'), std::string::npos);
  EXPECT_EQ(Hex(d), "c7255dc48b42d44f6c0676d6009051b7e1aa885b");
}

}  // namespace
}  // namespace sorq
