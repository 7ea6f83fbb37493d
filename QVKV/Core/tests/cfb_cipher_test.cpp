/*
 * Checks CfbCipher against OpenSSL's AES-128-CFB and against itself. The reference output comes
 * from a single EVP call over the whole text, while the cipher under test is fed in pieces, rolled
 * back, cloned or run in place. Its state is a register and a position within a 16-byte block, so
 * the lengths are chosen to stop inside blocks as well as on their edges. Inputs come from fixed
 * seeds, so a failure repeats.
 */
#include "QVKV/Core/CfbCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "QVKV/Core/tests/store_reader.h"

namespace pavoke::qvkv {
namespace {

const std::string kKeyText = "0123456789abcdefGHIJKLMN";  // 24 characters

// CFB works as a stream mode: the output is as long as the input, no padding is added, and no
// final call is needed to collect the rest.
std::string evpEncrypt(const std::string& key16, const std::string& iv, const std::string& in) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cfb128(), nullptr,
                     reinterpret_cast<const unsigned char*>(key16.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  std::string out(in.size(), '\0');
  int length = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                    reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

std::string randomBytes(size_t n, unsigned seed) {
  // The standard fixes the output of mt19937 for a given seed, so the same bytes come back on each
  // platform.
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(CfbCipher, MatchesEvpOverUnevenAppends) {
  const std::string plain = randomBytes(1000, 1);
  const std::string iv = randomBytes(16, 2);
  const std::string expected = evpEncrypt(kKeyText.substr(0, 16), iv, plain);

  CfbCipher cipher(kKeyText.data(), kKeyText.size());
  cipher.resetIv(iv.data(), iv.size());
  std::string out(plain.size(), '\0');
  // One round adds up to 255 bytes, so 1000 bytes take three rounds and 235 more, where the piece
  // of 100 is cut to 87. The zero checks that an empty call leaves the state alone.
  const size_t pieces[] = {1, 15, 16, 17, 0, 3, 31, 32, 33, 100, 7};
  size_t pos = 0;
  for (size_t i = 0; pos < plain.size(); ++i) {
    size_t n = std::min(pieces[i % std::size(pieces)], plain.size() - pos);
    cipher.encrypt(plain.data() + pos, out.data() + pos, n);
    pos += n;
  }
  EXPECT_EQ(out, expected);

  // Decrypting in place in other pieces gives the plaintext back.
  CfbCipher decipher(kKeyText.data(), kKeyText.size());
  decipher.resetIv(iv.data(), iv.size());
  // Stops at byte 10, inside the first block, so the second call must carry on from the middle of
  // that block.
  decipher.decrypt(out.data(), out.data(), 10);
  decipher.decrypt(out.data() + 10, out.data() + 10, out.size() - 10);
  EXPECT_EQ(out, plain);
}

TEST(CfbCipher, TenThenThirtyEqualsFortyAtOnce) {
  const std::string plain = randomBytes(40, 3);
  CfbCipher a(kKeyText.data(), kKeyText.size());
  CfbCipher b(kKeyText.data(), kKeyText.size());
  std::string split(40, '\0'), whole(40, '\0');
  a.encrypt(plain.data(), split.data(), 10);
  // Starts at position 10 of a block: 6 bytes finish it, then come one whole block and 8 bytes of
  // a third.
  a.encrypt(plain.data() + 10, split.data() + 10, 30);
  b.encrypt(plain.data(), whole.data(), 40);
  EXPECT_EQ(split, whole);
}

TEST(CfbCipher, KeyIsTheFirstSixteenBytesZeroPadded) {
  const std::string plain = randomBytes(50, 4);
  // Without an IV the key itself starts the stream.
  const std::string key16 = kKeyText.substr(0, 16);
  std::string out(plain.size(), '\0');
  CfbCipher full(kKeyText.data(), kKeyText.size());
  full.encrypt(plain.data(), out.data(), out.size());
  // The second key16 is the IV: a cipher without resetIv has to match EVP when the key serves as
  // both.
  EXPECT_EQ(out, evpEncrypt(key16, key16, plain));
  CfbCipher cut(key16.data(), key16.size());
  std::string out16(plain.size(), '\0');
  cut.encrypt(plain.data(), out16.data(), out16.size());
  EXPECT_EQ(out16, out);

  // 5 key bytes and 11 zeros make up the 16 that AES-128 needs; the padded form is also the
  // starting IV.
  const std::string padded = std::string("abcde") + std::string(11, '\0');
  CfbCipher shortKey("abcde", 5);
  shortKey.encrypt(plain.data(), out.data(), out.size());
  EXPECT_EQ(out, evpEncrypt(padded, padded, plain));
}

TEST(CfbCipher, StateBeforeEqualsSavedStateAtEveryEarlierPosition) {
  const std::string plain = randomBytes(200, 5);
  const std::string iv = randomBytes(16, 6);
  CfbCipher cipher(kKeyText.data(), kKeyText.size());
  cipher.resetIv(iv.data(), iv.size());
  // Entry p is the state before byte p is encrypted, so there is one more entry than bytes, for
  // the state after the last.
  std::vector<CipherState> saved(plain.size() + 1);
  std::string enc(plain.size(), '\0');
  for (size_t p = 0; p < plain.size(); ++p) {
    cipher.saveState(saved[p]);
    cipher.encrypt(plain.data() + p, enc.data() + p, 1);
  }
  cipher.saveState(saved[plain.size()]);

  // From several end positions (inside and at block boundaries), roll back m bytes.
  for (size_t end : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 200u}) {
    CfbCipher at(kKeyText.data(), kKeyText.size());
    at.resetIv(iv.data(), iv.size());
    std::string scratch(end, '\0');
    at.encrypt(plain.data(), scratch.data(), end);
    for (size_t m = 1; m <= end; ++m) {
      CipherState state;
      // The text pointers point just past the last processed byte, and m counts back from there.
      // With end 17 and m 2 the result must equal saved[15], across the block edge at 16; with m
      // equal to end it must be the starting state.
      at.stateBefore(enc.data() + end, plain.data() + end, m, state);
      const CipherState& want = saved[end - m];
      ASSERT_EQ(state.feedbackPos, want.feedbackPos) << "end " << end << " m " << m;
      ASSERT_EQ(0, memcmp(state.reg, want.reg, 16)) << "end " << end << " m " << m;
    }
    // The cipher itself did not move.
    CipherState now;
    at.saveState(now);
    EXPECT_EQ(now.feedbackPos, saved[end].feedbackPos);
    EXPECT_EQ(0, memcmp(now.reg, saved[end].reg, 16));
  }
}

TEST(CfbCipher, CloneAtStateDecryptsWhileTheOriginStays) {
  const std::string plain = randomBytes(300, 7);
  CfbCipher cipher(kKeyText.data(), kKeyText.size());
  std::string enc(plain.size(), '\0');
  // 37 is two blocks and 5 bytes, so the saved state lies inside a block.
  cipher.encrypt(plain.data(), enc.data(), 37);
  CipherState at37;
  cipher.saveState(at37);
  cipher.encrypt(plain.data() + 37, enc.data() + 37, plain.size() - 37);
  CipherState end;
  cipher.saveState(end);

  // A state saved while encrypting also serves for decrypting, because CFB feeds the ciphertext
  // back in both directions.
  std::unique_ptr<CfbCipher> clone = cipher.cloneAtState(at37);
  std::string dec(plain.size() - 37, '\0');
  clone->decrypt(enc.data() + 37, dec.data(), dec.size());
  EXPECT_EQ(dec, plain.substr(37));
  CipherState after;
  cipher.saveState(after);
  EXPECT_EQ(after.feedbackPos, end.feedbackPos);
  EXPECT_EQ(0, memcmp(after.reg, end.reg, 16));
}

TEST(CfbCipher, MoveDownInPlaceIsSafe) {
  // A record decrypted from a later place to an earlier one in the same buffer.
  const std::string plain = randomBytes(100, 8);
  CfbCipher cipher(kKeyText.data(), kKeyText.size());
  CipherState start;
  cipher.saveState(start);
  std::string buffer(3, '\0');
  std::string enc(plain.size(), '\0');
  cipher.encrypt(plain.data(), enc.data(), enc.size());
  buffer += enc;
  // Source and target overlap, with the target 3 bytes lower. Output byte i lands on ciphertext
  // byte i - 3, so the cipher must have taken what it needs from there before writing.
  cipher.cloneAtState(start)->decrypt(buffer.data() + 3, buffer.data(), plain.size());
  EXPECT_EQ(buffer.substr(0, plain.size()), plain);
}

TEST(CfbCipher, RandomIvsDiffer) {
  uint8_t a[16], b[16];
  ASSERT_TRUE(CfbCipher::makeRandomIv(a));
  ASSERT_TRUE(CfbCipher::makeRandomIv(b));
  // Two random 16-byte values are equal with a chance of 1 in 2^128, so a failure here means the
  // generator repeats itself.
  EXPECT_NE(0, memcmp(a, b, 16));
}

}  // namespace
}  // namespace pavoke::qvkv
