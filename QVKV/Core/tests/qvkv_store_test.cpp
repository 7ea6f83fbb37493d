/*
 * Checks a store within one process from three sides: the QVKV calls, the bytes of the data and
 * meta files on disk, and the captured log lines. Tests write through a store opened in the
 * fixture's root, and many then compare the files with sizes worked out by hand. The data file is
 * a 4-byte size word and an encrypted region that starts with a 4-byte placeholder. A record is
 * key length, key, value length and value, with both lengths as varints. After clearMemoryCache
 * the next read loads from disk again.
 */
#include <gtest/gtest.h>

#include <string>

#include "QVKV/Core/StorePaths.h"
#include "QVKV/Core/tests/store_fixture.h"

namespace pavoke::qvkv::testing {
namespace {

using pavoke::testing::ReadFile;
using pavoke::testing::WriteFile;

TEST_F(StoreTest, FreshStoreFilesAfterTheFirstLoad) {
  ASSERT_NE(open(), nullptr);
  const std::string data = readData();
  const std::string meta = readMeta();
  EXPECT_EQ(data, std::string(4096, '\0'));
  ASSERT_EQ(meta.size(), 4096u);
  // CRC 0, version 1, sequence 0, actual size 0; everything else zero.
  std::string expected(4096, '\0');
  expected[4] = 1;
  EXPECT_EQ(meta, expected);
  EXPECT_TRUE(logged("loaded [PavokeUpdateInfo] with 0 key-values"));
}

TEST_F(StoreTest, FirstSetRewritesThenAppends) {
  QVKV* store = open();
  ASSERT_TRUE(store->setUInt64(0, "uin"));
  const std::string data = readData();
  const MetaFields meta = parseMeta(readMeta());
  EXPECT_EQ(meta.version, 3u);
  EXPECT_EQ(meta.sequence, 1u);
  // The first set rewrites the region as the bare placeholder under sequence 1, then appends 1 + 3
  // + 1 + 1 = 6 bytes. That makes 10 in all, while the last confirmed size stays at 4.
  EXPECT_EQ(meta.lastActualSize, 4u);
  // CRCs run over the encrypted bytes behind the size word.
  EXPECT_EQ(meta.lastActualCRC, crcOf(data.substr(4, 4)));
  EXPECT_EQ(meta.actualSize, 4u + 6);
  EXPECT_EQ(le32(data, 0), 10u);
  EXPECT_EQ(meta.crc, crcOf(data.substr(4, 10)));
  EXPECT_NE(meta.iv, kStoreKeyText.substr(0, 16));

  // Placeholder, then the record 03 'uin' 01 00.
  DecodedStore plain = decoded();
  EXPECT_EQ(plain.plain, std::string("\xFF\xFF\xFF\x07\x03uin\x01\x00", 10));
  bool has = false;
  EXPECT_EQ(store->getUInt64("uin", 7, &has), 0u);
  EXPECT_TRUE(has);
  EXPECT_TRUE(logged("[PavokeUpdateInfo] increase sequence to 1, crc " +
                     std::to_string(meta.lastActualCRC) + ", actualSize 4"));
}

TEST_F(StoreTest, RecordOfThirtyBytesNeedsNoGrowth) {
  QVKV* store = open();
  ASSERT_TRUE(
      store->storeValue(KVBuffer(std::string(25, 'v').data(), 25, KVBuffer::Mode::kCopy), "uin"));
  // The record takes 1 + 3 + 1 + 25 = 30 bytes behind the 4-byte placeholder.
  EXPECT_EQ(parseMeta(readMeta()).actualSize, 34u);
  EXPECT_EQ(readData().size(), 4096u);
  EXPECT_EQ(countLogged("extending"), 0u);
}

TEST_F(StoreTest, GrowthDoublesAheadOfFutureUse) {
  QVKV* store = open();
  // Twenty records of 150 and 149 bytes: a measured region of 4 + 2996 = 3000 bytes.
  for (int i = 0; i < 20; ++i) {
    // Keys are padded to three characters. Values from 128 bytes up need a two-byte length, so a
    // record is 1 + 3 + 2 + 144 = 150 bytes, or 149 for the last four: 16 * 150 + 4 * 149 = 2996.
    std::string key = "k" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    std::string value(i < 16 ? 144 : 143, static_cast<char>('a' + i));
    ASSERT_TRUE(
        store->storeValue(KVBuffer(value.data(), value.size(), KVBuffer::Mode::kCopy), key));
  }
  EXPECT_EQ(parseMeta(readMeta()).actualSize, 3000u);
  // Rewrites of one key use up the page without changing what a rewrite would keep.
  std::string same(144, 'a');
  // Seven appends of 150 bytes give 3000 + 1050 = 4050, and with the size word 4054 of the page's
  // 4096.
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(
        store->storeValue(KVBuffer(same.data(), same.size(), KVBuffer::Mode::kCopy), "k00"));
  }
  EXPECT_EQ(parseMeta(readMeta()).actualSize, 4050u);
  EXPECT_EQ(countLogged("extending"), 0u);

  std::string incoming(95, 'z');  // a record of 100 bytes
  // 100 more bytes do not fit. Dropping the old k00 records would leave 3100, which fits one page,
  // but with the future usage of 1550 it comes to 4650, so the file doubles.
  ASSERT_TRUE(store->storeValue(KVBuffer(incoming.data(), 95, KVBuffer::Mode::kCopy), "big"));
  EXPECT_TRUE(
      logged("extending [PavokeUpdateInfo] file size from 4096 to 8192, incoming "
             "size:100, future usage:1550"));
  EXPECT_EQ(readData().size(), 8192u);
  const MetaFields meta = parseMeta(readMeta());
  // Sequence 1 came with the first set, 2 with this rewrite. The confirmed size 3000 is the
  // rewritten region without the new record.
  EXPECT_EQ(meta.sequence, 2u);
  EXPECT_EQ(meta.lastActualSize, 3000u);
  EXPECT_EQ(meta.actualSize, 3100u);
  DecodedStore plain = decoded();
  EXPECT_EQ(plain.values.size(), 21u);
  EXPECT_EQ(plain.values["big"], incoming);
  EXPECT_EQ(plain.values["k19"], std::string(143, 'a' + 19));
}

TEST_F(StoreTest, RecordLargerThanTheFileDoublesAsOftenAsNeeded) {
  QVKV* store = open();
  std::string large(10000, '\0');
  // Neighbouring bytes differ, so a value read from a slightly shifted position fails the
  // comparison.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 + 7);
  ASSERT_TRUE(
      store->storeValue(KVBuffer(large.data(), large.size(), KVBuffer::Mode::kCopy), "large"));
  ASSERT_TRUE(store->setBool(true, "flag"));
  // The record is 1 + 5 + 2 + 10000 = 10008 bytes. With the future usage that is 90136, more than
  // 65536, so 4096 is doubled five times in one extension; the flag then fits without more growth.
  EXPECT_EQ(countLogged("extending"), 1u);
  EXPECT_TRUE(
      logged("extending [PavokeUpdateInfo] file size from 4096 to 131072, incoming "
             "size:10008, future usage:80128"));
  EXPECT_EQ(readData().size(), 131072u);

  auto asString = [](const KVBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.length());
  };
  EXPECT_EQ(asString(store->lookupValue("large")), large);
  // Reloaded from the file it is kept by position and still read right.
  store->clearMemoryCache();
  EXPECT_EQ(asString(store->lookupValue("large")), large);
  EXPECT_TRUE(store->getBool("flag"));
  EXPECT_EQ(decoded().values["large"], large);
}

TEST_F(StoreTest, LargeValuesSurviveRewritesInPlaceAndMoved) {
  QVKV* store = open();
  auto put = [&](const std::string& key, const std::string& value) {
    return store->storeValue(KVBuffer(value.data(), value.size(), KVBuffer::Mode::kCopy), key);
  };
  std::string a(300, 'a'), b(700, 'b'), c(256, 'c');
  ASSERT_TRUE(put("a", a));
  ASSERT_TRUE(put("b", b));
  ASSERT_TRUE(put("gone", std::string(400, 'g')));
  ASSERT_TRUE(put("c", c));
  ASSERT_TRUE(store->setUInt64(12345, "n"));
  // Replacing "gone" by a short value leaves a hole that the next rewrite closes.
  ASSERT_TRUE(store->setUInt64(1, "gone"));
  // Read back from the meta file, whose sequence rises with a rewrite and not with an append.
  uint32_t sequence = parseMeta(readMeta()).sequence;
  // Fill the rest of the page with small rewrites of one key until a rewrite happens.
  for (int i = 0; parseMeta(readMeta()).sequence == sequence; ++i) {
    ASSERT_TRUE(store->setUInt64(static_cast<uint64_t>(i), "churn"));
    // About 2400 bytes are free at the start of the loop and a churn record takes 8 or 9, so a
    // rewrite comes within some 300 writes; the bound stops the loop if none does.
    ASSERT_LT(i, 10000);
  }
  auto asString = [](const KVBuffer& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.length());
  };
  // Round 0 reads what the rewrite left in memory, round 1 what a fresh load finds in the file.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(asString(store->lookupValue("a")), a);
    EXPECT_EQ(asString(store->lookupValue("b")), b);
    EXPECT_EQ(asString(store->lookupValue("c")), c);
    EXPECT_EQ(store->getUInt64("n"), 12345u);
    EXPECT_EQ(store->getUInt64("gone"), 1u);
    store->clearMemoryCache();
  }
  DecodedStore plain = decoded();
  EXPECT_EQ(plain.values["a"], a);
  EXPECT_EQ(plain.values["b"], b);
  EXPECT_EQ(plain.values["gone"], u64Bytes(1));
  // The large records lead the region, in their old order, behind the placeholder.
  EXPECT_EQ(plain.plain.substr(0, 4), std::string("\xFF\xFF\xFF\x07", 4));
  // Key length 1, key a, then 300 as a varint: 0x2C + 2 * 128. The literal is split because a is a
  // hex digit and would join the escape.
  EXPECT_EQ(plain.plain.substr(4, 4), std::string("\x01"
                                                  "a\xAC\x02",
                                                  4));
}

TEST_F(StoreTest, TypedReadsAcrossTypes) {
  QVKV* store = open();
  ASSERT_TRUE(store->setBool(true, "t"));
  ASSERT_TRUE(store->setBool(false, "f"));
  ASSERT_TRUE(store->setUInt64(2, "two"));
  ASSERT_TRUE(store->setUInt64(uint64_t{1} << 32, "pow32"));
  ASSERT_TRUE(store->setUInt64(~uint64_t{0}, "max"));
  bool has = false;
  EXPECT_EQ(store->getUInt64("t", 9, &has), 1u);
  EXPECT_TRUE(has);
  EXPECT_EQ(store->getUInt64("f", 9, &has), 0u);
  EXPECT_TRUE(store->getBool("two", false, &has));
  // getBool looks at the low 32 bits, and 1 << 32 has none of them set, so a present value reads
  // as false.
  EXPECT_FALSE(store->getBool("pow32", true, &has));
  EXPECT_TRUE(has);
  EXPECT_EQ(store->getUInt64("max"), ~uint64_t{0});

  EXPECT_EQ(store->getUInt64("missing", 77, &has), 77u);
  EXPECT_FALSE(has);
  EXPECT_EQ(store->getUInt64("missing", 78, nullptr), 78u);
  EXPECT_TRUE(store->getBool("missing", true, &has));
  EXPECT_FALSE(has);
  // Preset to true so that false proves the call wrote it.
  has = true;
  EXPECT_EQ(store->getUInt64("", 5, &has), 5u);
  EXPECT_FALSE(has);
  EXPECT_FALSE(store->setUInt64(1, ""));
  EXPECT_FALSE(store->setBool(true, ""));
  EXPECT_FALSE(store->storeValue(KVBuffer(), "k"));
  EXPECT_EQ(decoded().values["max"], std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 10));
}

TEST_F(StoreTest, UndecodableValueReadsAsAbsent) {
  QVKV* store = open();
  // All ten bytes carry the continuation bit, so the varint has no end. storeValue takes raw bytes
  // and accepts them; the typed reads then give the default and report the key as absent.
  std::string malformed(10, '\xFF');
  ASSERT_TRUE(store->storeValue(KVBuffer(malformed.data(), 10, KVBuffer::Mode::kCopy), "bad"));
  bool has = true;
  EXPECT_EQ(store->getUInt64("bad", 3, &has), 3u);
  EXPECT_FALSE(has);
  EXPECT_TRUE(logged("InvalidProtocolBuffer malformedInt64"));
  EXPECT_FALSE(store->getBool("bad", false, &has));
  EXPECT_FALSE(has);
  EXPECT_TRUE(logged("InvalidProtocolBuffer malformed varint32"));
}

TEST_F(StoreTest, RegistryReturnsOneInstancePerId) {
  QVKV* info = open();
  ASSERT_NE(info, nullptr);
  const std::string otherKey = "another-key-of-24-chars!";
  // The id alone selects the instance: a different key and mode do not matter once it is open.
  EXPECT_EQ(open("PavokeUpdateInfo", otherKey, 0), info);
  QVKV* dict = open("PavokeUpdateDict");
  ASSERT_NE(dict, nullptr);
  EXPECT_NE(dict, info);
  ASSERT_TRUE(info->setUInt64(1, "uin"));
  EXPECT_FALSE(dict->getBool("uin"));
  EXPECT_EQ(QVKV::qvkvWithID("", QVKV_MULTI_PROCESS, &kStoreKeyText), nullptr);
  EXPECT_EQ(QVKV::qvkvWithID("nokey", QVKV_MULTI_PROCESS, nullptr), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dataFile("nokey")));
}

TEST_F(StoreTest, ClearMemoryCacheReloadsTheSameValues) {
  QVKV* store = open();
  ASSERT_TRUE(store->setUInt64(42, "uin"));
  ASSERT_TRUE(store->setBool(true, "is_debug_net"));
  store->clearMemoryCache();
  EXPECT_TRUE(logged("clearMemoryCache [PavokeUpdateInfo]"));
  // These reads need a new load from disk, which must find both records.
  EXPECT_TRUE(store->getBool("is_debug_net"));
  EXPECT_EQ(store->getUInt64("uin"), 42u);
  EXPECT_TRUE(logged("loaded [PavokeUpdateInfo] with 2 key-values"));
  // Writing after a reload appends behind what was loaded.
  ASSERT_TRUE(store->setUInt64(43, "uin"));
  EXPECT_EQ(decoded().values["uin"], u64Bytes(43));
}

TEST_F(StoreTest, ReservedCharactersMapToTheDigestName) {
  const std::string id = "a/b:c";
  QVKV* store = open(id);
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->setUInt64(5, "k"));
  const std::string hex = md5Hex(id);
  EXPECT_EQ(hex.size(), 32u);
  EXPECT_TRUE(std::filesystem::exists(root_ / "specialCharacter" / hex));
  EXPECT_TRUE(std::filesystem::exists(root_ / "specialCharacter" / (hex + ".crc")));
  EXPECT_EQ(storeFileName("PavokeUpdateInfo"), u"PavokeUpdateInfo");
  for (char c : std::string("\\/:*?\"<>|")) {
    // One reserved character is enough to send the id to the folder under its MD5 name.
    const std::string withReserved = std::string("x") + c;
    const std::string hexOf = md5Hex(withReserved);
    EXPECT_EQ(storeFileName(withReserved),
              u"specialCharacter\\" + std::u16string(hexOf.begin(), hexOf.end()));
  }
  // A NUL counts as reserved too; the explicit length 3 keeps it in the string. The compared
  // prefix is 16 letters and a backslash.
  EXPECT_EQ(storeFileName(std::string("a\0b", 3)).substr(0, 17), u"specialCharacter\\");
  EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(StoreTest, KeyTextBeyondSixteenCharactersPlaysNoPart) {
  QVKV* store = open("five", "abcde");
  ASSERT_TRUE(store->setUInt64(99, "uin"));
  // A short key is filled up with zero bytes: 5 + 11 = 16.
  const std::string padded = std::string("abcde") + std::string(11, '\0');
  DecodedStore plain = decodeStore(readData("five"), readMeta("five"), padded);
  EXPECT_EQ(plain.values["uin"], u64Bytes(99));

  QVKV* full = open();
  ASSERT_TRUE(full->setUInt64(7, "uin"));
  EXPECT_EQ(decodeStore(readData(), readMeta(), kStoreKeyText.substr(0, 16)).values["uin"],
            u64Bytes(7));
}

}  // namespace
}  // namespace pavoke::qvkv::testing
