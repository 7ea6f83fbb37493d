/*
 * Tests LogCrypt on blocks made of a 73-byte header (magic, sequence number, two hour bytes,
 * payload length, client public key) and the payload after it. The cases build headers and sync
 * blocks, encrypt text in place, and read lengths and sequence numbers back. Each LogCrypt carries
 * its sequence number from one header to the next, so the order of StartHeader and MakeSyncBlock
 * calls within a test matters. A fixed hour makes the header bytes predictable, and one case
 * deciphers the output with the separate qlog_decode reader to show that both sides arrive at the
 * same key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log/log_crypt.h"
#include "log/tests/capture.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace kesk::qlog {
namespace {

int FixedHour() { return 13; }

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST(LogCrypt, SyncBlockOfAbcIs77Bytes) {
  LogCrypt crypt(testing::DevPublicKey().c_str(), FixedHour);
  ASSERT_TRUE(crypt.IsCrypt());
  comm::AutoBuffer out(128);
  crypt.MakeSyncBlock("abc", 3, out, 6, 0);
  ASSERT_EQ(out.Length(), 77u);
  // Magic 6, sequence 0, the hour twice, then length 3 in four bytes, low byte first. With the
  // key, the text and the end byte that makes 9 + 64 + 3 + 1 = 77. The text stays plain in a sync
  // block even though encryption is on.
  std::vector<uint8_t> want = {6, 0, 0, 13, 13, 3, 0, 0, 0};
  want.insert(want.end(), crypt.ClientPublicKey(), crypt.ClientPublicKey() + 64);
  want.insert(want.end(), {'a', 'b', 'c', 0});
  EXPECT_EQ(std::vector<uint8_t>(out.Ptr(), out.Ptr() + out.Length()), want);
  EXPECT_FALSE(AllZero(crypt.ClientPublicKey(), 64));
  EXPECT_EQ(crypt.Seq(), 0);
}

TEST(LogCrypt, BadKeyTextsTurnEncryptionOffWithAZeroKeyField) {
  const std::string good = testing::DevPublicKey();
  std::string with_g = good;
  // The length is unchanged, so only the check of the digits can refuse this key.
  with_g[40] = 'g';
  const struct {
    const char* name;
    std::string key;
    bool null = false;
  } cases[] = {
      {"127 characters", good.substr(0, 127)},
      {"129 characters", good + "0"},
      {"letter g", with_g},
      {"empty", ""},
      {"null", "", true},
  };
  for (const auto& c : cases) {
    LogCrypt crypt(c.null ? nullptr : c.key.c_str(), FixedHour);
    EXPECT_FALSE(crypt.IsCrypt()) << c.name;
    uint8_t header[LogCrypt::kHeaderLength];
    // A non-zero filler: zeros found in the key field afterwards must have been written by
    // StartHeader.
    memset(header, 0xEE, sizeof(header));
    crypt.StartHeader(header, true, 9);
    EXPECT_EQ(header[0], 9) << c.name;
    EXPECT_TRUE(AllZero(header + 9, 64)) << c.name;
  }
}

TEST(LogCrypt, KeyOffTheCurveKeepsTheGeneratedClientKey) {
  // 128 valid hex characters, but (1, 1) is no point of secp256k1.
  std::string key(128, '0');
  // Each coordinate takes 64 digits, so these two lines set x = 1 and y = 1. The curve is y^2 =
  // x^3 + 7, and 1 is not 8.
  key[63] = '1';
  key[127] = '1';
  LogCrypt crypt(key.c_str(), FixedHour);
  EXPECT_FALSE(crypt.IsCrypt());
  EXPECT_FALSE(AllZero(crypt.ClientPublicKey(), 64));
}

TEST(LogCrypt, SequenceNumbersCountUpWrapToOneAndSyncBlocksCarryZero) {
  LogCrypt crypt(nullptr, FixedHour);
  uint8_t header[LogCrypt::kHeaderLength];
  crypt.StartHeader(header, true, 9);
  const uint16_t first = crypt.Seq();
  // Zero is kept for sync blocks, so counting must not start there.
  ASSERT_NE(first, 0);
  for (int i = 1; i <= 2; ++i) {
    crypt.StartHeader(header, true, 9);
    EXPECT_EQ(crypt.Seq(), static_cast<uint16_t>(first + i == 65536 ? 1 : first + i));
    EXPECT_EQ(header[1] | header[2] << 8, crypt.Seq());
  }
  while (crypt.Seq() != 65535) crypt.StartHeader(header, true, 9);
  // The loop ended on the header that carried 65535. The next number skips 0 and is 1.
  EXPECT_EQ(header[1], 0xFF);
  EXPECT_EQ(header[2], 0xFF);
  crypt.StartHeader(header, true, 9);
  EXPECT_EQ(crypt.Seq(), 1);
  // A header started with false carries sequence 0, and the stored number becomes 0 with it.
  crypt.StartHeader(header, false, 8);
  EXPECT_EQ(crypt.Seq(), 0);
  EXPECT_EQ(header[1] | header[2] << 8, 0);
  comm::AutoBuffer out(128);
  crypt.MakeSyncBlock("x", 1, out, 8, 0);
  EXPECT_EQ(out.Ptr()[1] | out.Ptr()[2] << 8, 0);
}

TEST(LogCrypt, ThirteenBytesAreOneEncryptedGroupAndFivePlainBytes) {
  LogCrypt crypt(testing::DevPublicKey().c_str(), FixedHour);
  ASSERT_TRUE(crypt.IsCrypt());
  const uint8_t plain[13] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c'};
  std::string out(reinterpret_cast<const char*>(plain), sizeof(plain));
  // The result counts the tail left plain: 13 bytes are one group of 8 and 5 over.
  EXPECT_EQ(crypt.EncryptInPlace(reinterpret_cast<uint8_t*>(out.data()), out.size()), 5u);
  EXPECT_NE(memcmp(out.data(), plain, 8), 0);
  EXPECT_EQ(memcmp(out.data() + 8, plain + 8, 5), 0);
  // The independent reader deciphers the group with the private key.
  uint32_t key[4];
  ASSERT_TRUE(
      pavoke::qlog_decode::AgreeBlockKey(testing::DevPrivateKey(), crypt.ClientPublicKey(), key));
  std::vector<uint8_t> bytes(out.begin(), out.end());
  // The reader gets all 13 bytes and must leave the same 5-byte tail alone for the comparison to
  // hold.
  pavoke::qlog_decode::DecipherPayload(bytes.data(), bytes.size(), key);
  EXPECT_EQ(memcmp(bytes.data(), plain, 13), 0);
}

TEST(LogCrypt, WithoutKeyBytesPassUnchanged) {
  LogCrypt crypt("short", FixedHour);
  // Ten digits and the NUL make 11 bytes, enough for one whole group that a valid key would have
  // changed.
  const uint8_t plain[11] = "0123456789";
  std::string out(reinterpret_cast<const char*>(plain), sizeof(plain));
  EXPECT_EQ(crypt.EncryptInPlace(reinterpret_cast<uint8_t*>(out.data()), out.size()), 0u);
  EXPECT_EQ(out, std::string(reinterpret_cast<const char*>(plain), sizeof(plain)));
}

TEST(LogCrypt, HeaderChecks) {
  LogCrypt crypt(nullptr, FixedHour);
  uint8_t block[80] = {};
  crypt.StartHeader(block, true, 7);
  const uint16_t seq = crypt.Seq();
  LogCrypt::AddPayloadLength(block, 5);
  LogCrypt::AddPayloadLength(block, 2);
  EXPECT_EQ(LogCrypt::PayloadLength(block, sizeof(block)), 7u);
  // 73 bytes are exactly one header, the least that is accepted; with 72 the length reads as 0 and
  // ReadHeader fails.
  EXPECT_EQ(LogCrypt::PayloadLength(block, 73), 7u);
  EXPECT_EQ(LogCrypt::PayloadLength(block, 72), 0u);
  LogCrypt reader(nullptr, FixedHour);
  uint32_t payload = 0;
  EXPECT_TRUE(reader.ReadHeader(block, 73, payload));
  EXPECT_EQ(payload, 7u);
  EXPECT_EQ(reader.Seq(), seq);
  EXPECT_FALSE(reader.ReadHeader(block, 72, payload));
  for (uint8_t magic : {0, 5, 14, 255}) {
    block[0] = magic;
    EXPECT_EQ(LogCrypt::PayloadLength(block, sizeof(block)), 0u) << int(magic);
    EXPECT_FALSE(reader.ReadHeader(block, sizeof(block), payload)) << int(magic);
  }
  // Without a valid magic the length is set, not added.
  LogCrypt::AddPayloadLength(block, 4);
  // The loop left magic 255, so the old length 7 was replaced by 4, not raised to 11. A valid
  // magic goes back in because PayloadLength gives 0 without one.
  block[0] = 9;
  EXPECT_EQ(LogCrypt::PayloadLength(block, sizeof(block)), 4u);
}

}  // namespace
}  // namespace kesk::qlog
