/*
 * Builds small logs in memory and runs them through DecodeLog, comparing the lines, block fields,
 * first error and count of skipped bytes. Block wraps a payload in a header and end magic, and the
 * payloads are plain text, sync-flushed deflate or ZstdFlushed output. One test leaves the decoder
 * aside and checks with OpenSSL that the development private key yields the configured public key.
 */
#include <gtest/gtest.h>

#include "testing/raw_deflate.h"
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <zlib.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "generated/settings.h"
#include "testing/test_support.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace pavoke::qlog_decode {
namespace {

// The result is 74 bytes longer than the payload, so "fine\n" makes a block of 79 bytes; the
// offsets expected below rest on that. Passing a nonzero `end` makes a block with a bad end magic.
std::string Block(uint8_t magic, uint16_t seq, const std::string& payload, uint8_t end = 0) {
  std::string block(73, '\0');
  block[0] = static_cast<char>(magic);
  block[1] = static_cast<char>(seq & 0xFF);
  block[2] = static_cast<char>(seq >> 8);
  block[3] = 9;
  block[4] = 10;
  const uint32_t len = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) block[5 + i] = static_cast<char>(len >> (8 * i));
  return block + payload + std::string(1, static_cast<char>(end));
}

// Each line is flushed but the frame is never ended, so the decoder must give back all text
// without seeing an end of frame. A line's compressed form has to fit the 4096-byte chunk, as each
// line gets a single call.
std::string ZstdFlushed(const std::vector<std::string>& lines) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  std::string out;
  for (const auto& line : lines) {
    char chunk[4096];
    ZSTD_inBuffer in{line.data(), line.size(), 0};
    ZSTD_outBuffer o{chunk, sizeof(chunk), 0};
    ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_flush);
    out.append(chunk, o.pos);
  }
  ZSTD_freeCCtx(cctx);
  return out;
}

TEST(QlogDecoder, DevelopmentKeysArePairs) {
  std::string priv_hex =
      testing::ReadFile(testing::SourceDir() / "tools/dev-keys/log_private_key.txt");
  while (!priv_hex.empty() && priv_hex.back() == '\n') priv_hex.pop_back();
  ASSERT_EQ(priv_hex.size(), 64u);
  BIGNUM* priv = nullptr;
  ASSERT_GT(BN_hex2bn(&priv, priv_hex.c_str()), 0);
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_secp256k1);
  EC_POINT* pub = EC_POINT_new(group);
  ASSERT_EQ(EC_POINT_mul(group, pub, priv, nullptr, nullptr, nullptr), 1);
  char* hex = EC_POINT_point2hex(group, pub, POINT_CONVERSION_UNCOMPRESSED, nullptr);
  std::string text = hex;
  // OpenSSL writes the hex in capitals, while the setting is compared in lower case and without
  // the "04" prefix.
  for (char& c : text) c = static_cast<char>(tolower(c));
  EXPECT_EQ(text, "04" + std::string(settings::kLogPublicKey));
  OPENSSL_free(hex);
  EC_POINT_free(pub);
  EC_GROUP_free(group);
  BN_free(priv);
}

TEST(QlogDecoder, PlainBlocksOfBothCompressors) {
  // Magics 8 and 11 are synchronous, so their payloads are plain text even though 11 names zstd.
  // They carry sequence 0; the asynchronous 9 and 13 must not.
  const std::string file =
      Block(8, 0, "note one\n") +
      Block(9, 1, pavoke::testing::SyncFlushedDeflate({"line a\n", "line b\n"})) +
      Block(13, 2, ZstdFlushed({"line c\n", "line d\n"})) + Block(11, 0, "note two\n");
  const DecodeResult result = DecodeLog(file, "");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.Lines(), (std::vector<std::string>{"note one", "line a", "line b", "line c",
                                                      "line d", "note two"}));
  ASSERT_EQ(result.blocks.size(), 4u);
  EXPECT_EQ(result.blocks[1].seq, 1);
  EXPECT_EQ(result.blocks[1].begin_hour, 9);
  EXPECT_EQ(result.blocks[1].end_hour, 10);
  EXPECT_EQ(result.blocks[2].compressor, Compressor::kZstd);
}

TEST(QlogDecoder, FaultsAreReported) {
  const std::string good = Block(8, 0, "fine\n");
  std::string long_length = good;
  // Sets the lowest byte of the little-endian length: 73 + 100 puts the end magic at index 173,
  // past the 79 bytes of the file.
  long_length[5] = 100;
  const struct {
    const char* name;
    std::string file;
    std::string error;
  } cases[] = {
      {"end magic", Block(8, 0, "abc", 7) + good, "offset 0: end magic is 7, not 0"},
      {"length past the end", long_length, "offset 0: payload length 100 runs past"},
      {"start magic", good + std::string(1, '\x05') + good, "offset 79: bad start magic 5"},
      {"sync sequence", Block(8, 4, "x"), "offset 0: sequence 4 in a synchronous block"},
      {"async sequence", Block(9, 0, pavoke::testing::SyncFlushedDeflate({"x\n"})),
       "sequence 0 in an asynchronous"},
      {"cut header", good + good.substr(0, 40), "offset 79: block cut short"},
      {"no private key", Block(7, 1, "12345678"), "no key agreed"},
  };
  // Only the first error is compared, as a damaged file may give more than one.
  for (const auto& c : cases) {
    const DecodeResult result = DecodeLog(c.file, "");
    ASSERT_FALSE(result.errors.empty()) << c.name;
    EXPECT_NE(result.errors.front().find(c.error), std::string::npos)
        << c.name << ": " << result.errors.front();
  }
}

// After a damaged stretch the decoder goes on at the next whole block and counts what it
// passed over: a torn block in the middle, or one at the end of the file.
TEST(QlogDecoder, ResynchronisesAfterADamagedStretch) {
  const std::string before = Block(9, 1, pavoke::testing::SyncFlushedDeflate({"before\n"}));
  const std::string torn = Block(9, 2, pavoke::testing::SyncFlushedDeflate({"torn\n"}));
  std::string after;
  std::vector<std::string> want = {"before"};
  for (int i = 0; i < 100; ++i) {
    const std::string line = "clean " + std::to_string(i);
    after += Block(8, 0, line + "\n");
    want.push_back(line);
  }
  // The 30 bytes keep the length field at bytes 5 to 8 but lose the rest of the header, so the
  // torn block lays claim to bytes of the blocks after it.
  const std::string tear = torn.substr(0, 30);
  const DecodeResult middle = DecodeLog(before + tear + after, "");
  EXPECT_EQ(middle.Lines(), want);
  EXPECT_EQ(middle.skipped_bytes, 30u);
  ASSERT_EQ(middle.errors.size(), 1u) << middle.errors[0] << " / " << middle.errors[1];
  // A reverse search limited to position 0 tests that the text starts with this prefix.
  EXPECT_EQ(middle.errors[0].rfind("offset " + std::to_string(before.size()) + ": ", 0), 0u)
      << middle.errors[0];
  EXPECT_NE(
      middle.errors[0].find("skipped 30 bytes to offset " + std::to_string(before.size() + 30)),
      std::string::npos)
      << middle.errors[0];

  // Without its last 3 bytes the block's length runs past the end. No whole block follows, so all
  // that is left of it counts as skipped.
  const DecodeResult end = DecodeLog(after + torn.substr(0, torn.size() - 3), "");
  EXPECT_EQ(end.Lines().size(), 100u);
  EXPECT_EQ(end.skipped_bytes, torn.size() - 3);
  ASSERT_EQ(end.errors.size(), 1u);
  EXPECT_NE(end.errors[0].find("bytes to the end"), std::string::npos) << end.errors[0];
}

}  // namespace
}  // namespace pavoke::qlog_decode
