/*
 * Checks that MiniPBCoder turns an encrypted region into an index of keys. Region builds the
 * plaintext, a placeholder followed by records, and encrypts it as one stream; decodeOneMap then
 * reads it with a cipher that must stand at the matching point of that stream. Small values are
 * held in the index, while large ones are only located, together with the cipher state needed to
 * decrypt them later. Errors arrive through the log handler, which the fixture points at a global
 * list cleared before each test.
 */
#include "QVKV/Core/MiniPBCoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVKV/Core/CfbCipher.h"
#include "QVKV/Core/CodedStream.h"
#include "QVKV/Core/KVLog.h"

namespace pavoke::qvkv {
namespace {

const std::string kKey = "PavokeDevStoreKey-24char";

std::vector<std::string> g_errors;
void captureErrors(int level, const char*, int, const char*, const std::string& message) {
  if (level == KVLogError) g_errors.push_back(message);
}

// A plaintext region built record by record, then encrypted as one stream.
struct Region {
  std::string plain;
  // The default bytes are a four-byte varint of 16777215. The decoder has to step over the number,
  // whatever its value, to reach the first record.
  Region& placeholder(std::string bytes = std::string("\xFF\xFF\xFF\x07", 4)) {
    plain += bytes;
    return *this;
  }
  // Writes key length, key, value length and value, so record("a", "1") gives the bytes 01 61 01
  // 31. An empty value ends after its zero length and stands for a removal.
  Region& record(const std::string& key, const std::string& value) {
    varint(key.size());
    plain += key;
    varint(value.size());
    plain += value;
    return *this;
  }
  Region& raw(const std::string& bytes) {
    plain += bytes;
    return *this;
  }
  // Seven bits go out at a time, lowest first, with the top bit set while more follow: 300 becomes
  // AC 02.
  void varint(uint64_t v) {
    while (v >= 0x80) {
      plain.push_back(static_cast<char>(v | 0x80));
      v >>= 7;
    }
    plain.push_back(static_cast<char>(v));
  }
  // The cipher is new on each call, so a reader must also begin with a new cipher made from the
  // same key.
  std::string encrypted() const {
    CfbCipher cipher(kKey.data(), kKey.size());
    std::string out(plain.size(), '\0');
    cipher.encrypt(plain.data(), out.data(), out.size());
    return out;
  }
};

std::string valueOf(const KVIndex& index, const std::string& key) {
  auto it = index.find(key);
  // The marker keeps a missing key apart from a key whose value is empty.
  if (it == index.end()) return "<absent>";
  KVBuffer view = viewOf(it->second);
  return std::string(reinterpret_cast<const char*>(view.data()), view.length());
}

// The ciphertext ends with this call, so tests with large values, which need it afterwards, decode
// for themselves.
KVIndex decode(const Region& region, bool greedy = false) {
  std::string enc = region.encrypted();
  CfbCipher cipher(kKey.data(), kKey.size());
  KVIndex index;
  MiniPBCoder::decodeOneMap(index, reinterpret_cast<const uint8_t*>(enc.data()), enc.size(), cipher,
                            0, greedy);
  return index;
}

class DecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    setLogHandler(captureErrors);
  }
  void TearDown() override { setLogHandler(nullptr); }
};

TEST_F(DecodeTest, LaterRecordWinsAndEmptyValueRemoves) {
  KVIndex index = decode(Region()
                             .placeholder()
                             .record("a", "1")
                             .record("b", "2")
                             .record("a", "3")
                             .record("b", "")
                             .raw(std::string(1, '\0'))  // an empty key, nothing behind it
                             .record("c", std::string(100, 'c')));
  EXPECT_TRUE(g_errors.empty());
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(valueOf(index, "a"), "3");
  EXPECT_EQ(valueOf(index, "b"), "<absent>");
  EXPECT_EQ(valueOf(index, "c"), std::string(100, 'c'));
  // A value of 100 bytes is too long to be held inline but still below kLargeValueSize, so it goes
  // to the heap.
  EXPECT_TRUE(std::holds_alternative<HeapValue>(index.at("c")));
  EXPECT_TRUE(std::holds_alternative<InlineValue>(index.at("a")));
}

TEST_F(DecodeTest, EveryPlaceholderWidthReadsTheSame) {
  for (std::string placeholder :
       {std::string("\x0F", 1), std::string("\xFF\x01", 2), std::string("\xFF\xFF\x03", 3),
        std::string("\xFF\xFF\xFF\x07", 4), std::string("\xFF\xFF\xFF\xFF\x0F", 5)}) {
    // The value is a single zero byte, not an empty value, so the key must stay in the index.
    KVIndex index = decode(Region().placeholder(placeholder).record("uin", std::string(1, '\0')));
    EXPECT_EQ(valueOf(index, "uin"), std::string(1, '\0')) << placeholder.size();
  }
}

TEST_F(DecodeTest, LargeValueBecomesOffsetWhoseStateDecryptsIt) {
  std::string large(300, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  Region region;
  region.placeholder().record("small", "s").record("large", large).record("after", "z");
  std::string enc = region.encrypted();
  CfbCipher cipher(kKey.data(), kKey.size());
  KVIndex index;
  MiniPBCoder::decodeOneMap(index, reinterpret_cast<const uint8_t*>(enc.data()), enc.size(), cipher,
                            0, false);
  ASSERT_TRUE(g_errors.empty());
  const auto* offset = std::get_if<OffsetValue>(&index.at("large"));
  ASSERT_NE(offset, nullptr);
  // The record starts at byte 12: 4 for the placeholder, then 1 + 5 + 1 + 1 for the record of
  // "small". It counts from the key length, not from the value.
  EXPECT_EQ(offset->offset, 4u + 1 + 5 + 1 + 1);
  EXPECT_EQ(offset->keySize, 5u);
  EXPECT_EQ(offset->valueSize, 300u);
  // One byte for the key length 5 and two for the value length 300.
  EXPECT_EQ(offset->varintBytes, 3u);
  EXPECT_EQ(valueOf(index, "after"), "z");

  // The saved state at the record's first byte decrypts the record.
  std::unique_ptr<CfbCipher> clone = cipher.cloneAtState(offset->state);
  std::string plain(offset->recordLength(), '\0');
  // The clone must work apart from the store's cipher, whose position is compared further down.
  clone->decrypt(enc.data() + offset->offset, plain.data(), plain.size());
  EXPECT_EQ(plain.substr(offset->varintBytes + offset->keySize), large);
  // The store's cipher stands at the end of the region.
  CfbCipher reference(kKey.data(), kKey.size());
  std::string scratch(enc.size(), '\0');
  // CFB feeds the ciphertext back, so encrypting the plaintext leaves the same state as decrypting
  // the result.
  reference.encrypt(region.plain.data(), scratch.data(), scratch.size());
  CipherState a, b;
  cipher.saveState(a);
  reference.saveState(b);
  EXPECT_EQ(a.feedbackPos, b.feedbackPos);
  EXPECT_EQ(0, memcmp(a.reg, b.reg, 16));
}

TEST_F(DecodeTest, ManyRecordsOfMixedSizesAcrossBufferGrowth) {
  Region region;
  region.placeholder();
  std::vector<std::pair<std::string, std::string>> expected;
  for (int i = 0; i < 200; ++i) {
    std::string key = "key" + std::to_string(i);
    // Lengths run from 1 to 600, for example 371 for i = 10. They are never 0, which would remove
    // the key and upset the count below.
    std::string value(static_cast<size_t>((i * 37) % 600 + 1), static_cast<char>('a' + i % 26));
    region.record(key, value);
    expected.emplace_back(key, value);
  }
  std::string enc = region.encrypted();
  CfbCipher cipher(kKey.data(), kKey.size());
  KVIndex index;
  MiniPBCoder::decodeOneMap(index, reinterpret_cast<const uint8_t*>(enc.data()), enc.size(), cipher,
                            0, false);
  ASSERT_TRUE(g_errors.empty()) << g_errors.front();
  ASSERT_EQ(index.size(), expected.size());
  for (const auto& [key, value] : expected) {
    if (value.size() >= kLargeValueSize) {
      const auto& offset = std::get<OffsetValue>(index.at(key));
      std::string plain(offset.recordLength(), '\0');
      cipher.cloneAtState(offset.state)
          ->decrypt(enc.data() + offset.offset, plain.data(), plain.size());
      EXPECT_EQ(plain.substr(offset.varintBytes + offset.keySize), value) << key;
    } else {
      EXPECT_EQ(valueOf(index, key), value) << key;
    }
  }
}

TEST_F(DecodeTest, ErrorsKeepOrReplaceTheIndexByMode) {
  Region region;
  region.placeholder().record("a", "1").record("b", "2").raw("\x05xy");  // key runs past the end
  // Strict mode gives up the whole index on an error, including the two good records; greedy mode
  // below keeps what was read before it.
  KVIndex strict = decode(region, false);
  EXPECT_TRUE(strict.empty());
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "InvalidProtocolBuffer truncatedMessage");

  g_errors.clear();
  KVIndex greedy = decode(region, true);
  EXPECT_EQ(greedy.size(), 2u);
  EXPECT_EQ(g_errors.size(), 1u);

  g_errors.clear();
  Region negative;
  // These five bytes hold 0xFFFFFFFF, which is -1 as a signed 32-bit length.
  negative.placeholder().raw(std::string("\xFF\xFF\xFF\xFF\x0F", 5));
  decode(negative);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "InvalidProtocolBuffer negativeSize");
}

TEST_F(DecodeTest, StartSkipsWhatTheCipherAlreadyPassed) {
  Region first;
  first.placeholder().record("a", "1");
  Region both = first;
  // The new records are added behind the same first bytes, so the ciphertext of the first part is
  // unchanged and one buffer serves both calls.
  both.record("b", "2").record("a", "3");
  std::string enc = both.encrypted();
  CfbCipher cipher(kKey.data(), kKey.size());
  KVIndex index;
  MiniPBCoder::decodeOneMap(index, reinterpret_cast<const uint8_t*>(enc.data()), first.plain.size(),
                            cipher, 0, false);
  ASSERT_EQ(valueOf(index, "a"), "1");
  // The cipher already stands at byte 8, where the first call ended, so start must be exactly
  // that. The index is carried on: "a" is replaced and "b" added.
  MiniPBCoder::decodeOneMap(index, reinterpret_cast<const uint8_t*>(enc.data()), enc.size(), cipher,
                            first.plain.size(), true);
  EXPECT_EQ(valueOf(index, "a"), "3");
  EXPECT_EQ(valueOf(index, "b"), "2");
}

}  // namespace
}  // namespace pavoke::qvkv
