/*
 * Checks the text that identifies a crash, the printed form of its MD5 digest, and the 24-byte
 * record that joins a digest with a time. The digest is computed here with OpenSSL and passed in,
 * so the functions under test only format it.
 */
#include "reporter/analysis/crash_signature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>

namespace pavoke::reporter {
namespace {

Md5Digest Md5(const std::string& text) {
  Md5Digest digest{};
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

TEST(CrashSignature, HashesTheVersionCodeAndStackLowerCased) {
  // 4 * 1000000 + 2 * 10000 + 1234 = 4021234.
  EXPECT_EQ(AppVersionNumber(4, 2, 1234), 4021234u);
  const std::string empty_stack = CrashSignatureText(4, 2, 1234, 0xC0000005, "");
  EXPECT_EQ(empty_stack, "appver=4021234&code=c0000005&");
  EXPECT_EQ(CrashHashText(Md5(empty_stack)), "8446173D69028855BA320CA97BB330C4");
  const std::string with_stack =
      CrashSignatureText(4, 2, 1234, 0xC0000005, "Crasher.EXE::0000000000001234;");
  EXPECT_EQ(with_stack, "appver=4021234&code=c0000005&crasher.exe::0000000000001234;");
  EXPECT_EQ(CrashHashText(Md5(with_stack)), "E1F4708F0008C414FE313816D124546E");
  // "%x": no padding; the version wraps as the unsigned 32-bit sum does.
  EXPECT_EQ(CrashSignatureText(0, 0, 7, 0x80000003, ""), "appver=7&code=80000003&");
  EXPECT_EQ(CrashSignatureText(0, 0, 0, 0x1F, ""), "appver=0&code=1f&");
  EXPECT_EQ(
      CrashSignatureText(65535, 65535, 0xFFFFFFFF, 0, ""),
      "appver=" + std::to_string(uint32_t(65535u * 1000000u + 65535u * 10000u - 1u)) + "&code=0&");
}

TEST(CrashSignature, CrashInfoCarriesTheDigestAndTheTimeWithItsBit) {
  Md5Digest digest;
  // The bytes run from 0xA0 to 0xAF, all different, so a swapped or shifted byte fails the
  // comparison.
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(0xA0 + i);
  struct Case {
    std::time_t now;
    bool bit;
    const char* time;
  } cases[] = {
      {0x5F5E1000, false, "5F5E1000"}, {0x5F5E1000, true, "5F5E1001"},
      {0x5F5E1001, false, "5F5E1000"}, {0x5F5E1001, true, "5F5E1001"},
      {0x0000ABCD, true, "0000ABCD"},
  };
  for (const Case& c : cases) {
    // The bit replaces the lowest bit of the time: 0x5F5E1001 with false becomes 5F5E1000, and
    // 0xABCD, already odd, stays as it is with true.
    const std::array<uint8_t, 24> bytes = CrashInfoBytes(digest, c.now, c.bit);
    EXPECT_EQ(std::memcmp(bytes.data(), digest.data(), 16), 0);
    // The time fills bytes 16 to 23 as eight zero-padded hex digits with no terminator, hence the
    // explicit length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 16), 8), c.time);
  }
}

}  // namespace
}  // namespace pavoke::reporter
