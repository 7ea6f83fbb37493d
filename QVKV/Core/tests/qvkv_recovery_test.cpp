// Files written by another process, then damaged on disk, then loaded here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "QVKV/Core/tests/peer_client.h"
#include "QVKV/Core/tests/store_fixture.h"

namespace pavoke::qvkv::testing {
namespace {

using pavoke::testing::ReadFile;
using pavoke::testing::WriteFile;

// The files are written by the peer or by the test itself, and damaged before the first open(),
// because open() is what loads them here.
class RecoveryTest : public StoreTest {
 protected:
  // args[0] is the verb; root and store id go behind it, so {"fill", "v", "10", "0"} runs as fill,
  // root, PavokeUpdateInfo, v, 10, 0. args must not be empty.
  int peer(const std::vector<std::string>& args) {
    std::vector<std::string> all{args[0], storePathArg(root_), "PavokeUpdateInfo"};
    all.insert(all.end(), args.begin() + 1, args.end());
    return runPeer(dir_, all);
  }
  // Writes value little-endian over four bytes of the meta file; the tests use offset 4 for the
  // version and 28 for the actual size. The rest, CRC included, stays as it was.
  void patchMeta(size_t offset, uint32_t value) {
    std::string meta = readMeta();
    for (int i = 0; i < 4; ++i) meta[offset + i] = static_cast<char>(value >> (8 * i));
    WriteFile(metaFile(), meta);
  }
};

TEST_F(RecoveryTest, ValuesSurviveARestart) {
  ASSERT_EQ(peer({"fill", "v", "50", "100"}), 0);
  QVKV* store = open();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(store->getUInt64("v" + std::to_string(i)), 100u + i);
  ASSERT_TRUE(store->setUInt64(5, "mine0"));
  EXPECT_EQ(peer({"check", "mine", "1", "5"}), 0);
}

TEST_F(RecoveryTest, TornLastRecordFallsBackToTheLastConfirmedState) {
  // Enough values for a rewrite after the first one, so the confirmed state holds values.
  ASSERT_EQ(peer({"fill", "key", "500", "0"}), 0);
  const MetaFields before = parseMeta(readMeta());
  // Guards on the set-up: a second rewrite must have happened, the confirmed region must hold more
  // than the 4-byte placeholder, and appends must follow it.
  ASSERT_GE(before.sequence, 2u);
  ASSERT_GT(before.lastActualSize, 4u);
  ASSERT_GT(before.actualSize, before.lastActualSize);
  // What the confirmed prefix holds, by the independent reader.
  std::string confirmedMeta = readMeta();
  // Offset 28 is the actual size; with the confirmed size there, the reader stops at the end of
  // that prefix.
  for (int i = 0; i < 4; ++i)
    confirmedMeta[28 + i] = static_cast<char>(before.lastActualSize >> (8 * i));
  const DecodedStore confirmed =
      decodeStore(readData(), confirmedMeta, kStoreKeyText.substr(0, 16));
  ASSERT_GT(confirmed.values.size(), 100u);
  ASSERT_LT(confirmed.values.size(), 500u);

  // Cut the data file inside its last record.
  std::filesystem::resize_file(dataFile(), 4 + before.actualSize - 2);
  // The 4 in the new length is the size word ahead of the region, so the region lacks its last two
  // bytes and the CRC check is expected to fail once.
  QVKV* store = open();
  EXPECT_EQ(countLogged("check crc [PavokeUpdateInfo] fail"), 1u);
  // Keys beyond the confirmed prefix must read as absent, not wrong; 9999 lies outside the written
  // values 0 to 499.
  for (int i = 0; i < 500; ++i) {
    const std::string key = "key" + std::to_string(i);
    bool has = false;
    const uint64_t value = store->getUInt64(key, 9999, &has);
    if (confirmed.values.count(key)) {
      EXPECT_TRUE(has) << key;
      EXPECT_EQ(value, static_cast<uint64_t>(i)) << key;
    } else {
      EXPECT_FALSE(has) << key;
    }
  }
  // The fallback moves the size back without a rewrite, so the sequence stays.
  const MetaFields after = parseMeta(readMeta());
  EXPECT_EQ(after.actualSize, before.lastActualSize);
  EXPECT_EQ(after.sequence, before.sequence);
  // Later writes land behind the restored end.
  ASSERT_TRUE(store->setUInt64(77, "late"));
  EXPECT_EQ(decoded().values.size(), confirmed.values.size() + 1);
}

TEST_F(RecoveryTest, DamagedVersionTwoStoreComesUpEmpty) {
  ASSERT_EQ(peer({"fill", "v", "10", "0"}), 0);
  const MetaFields before = parseMeta(readMeta());
  patchMeta(4, 2);
  std::string data = readData();
  // Flipping bits in the region's last byte breaks the CRC. Marked as version 2, the store comes
  // up empty and does not return to a confirmed state as in the torn-record test.
  data[4 + before.actualSize - 1] ^= 0x5A;
  WriteFile(dataFile(), data);

  QVKV* store = open();
  EXPECT_FALSE(store->getBool("v1", false));
  EXPECT_TRUE(logged("recover strategic for [PavokeUpdateInfo] is 0"));
  const MetaFields after = parseMeta(readMeta());
  EXPECT_EQ(after.version, 3u);
  EXPECT_EQ(after.sequence, before.sequence + 1);
  EXPECT_EQ(after.actualSize, 0u);
  EXPECT_EQ(after.crc, 0u);
  EXPECT_EQ(after.lastActualSize, 0u);
  EXPECT_EQ(after.lastActualCRC, 0u);
  // The next write starts a fresh region.
  ASSERT_TRUE(store->setUInt64(3, "v1"));
  EXPECT_EQ(decoded().values.size(), 1u);
}

TEST_F(RecoveryTest, MetaSizeAsLargeAsTheFileRecoversFromTheSizeWord) {
  ASSERT_EQ(peer({"fill", "v", "10", "0"}), 0);
  const MetaFields before = parseMeta(readMeta());
  // A region of 4096 bytes plus its size word cannot fit a file of 4096, so the load turns to the
  // size word in the data file.
  patchMeta(28, 4096);
  QVKV* store = open();
  EXPECT_TRUE(logged("check [PavokeUpdateInfo] error: 4096 size in total, file size is 4096"));
  EXPECT_TRUE(logged("oldStyleActualSize " + std::to_string(before.actualSize) +
                     " not equal to meta actual size 4096"));
  EXPECT_TRUE(logged("looks like [PavokeUpdateInfo] been downgrade & upgrade again"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(store->getUInt64("v" + std::to_string(i), 99), 0u + i);
  EXPECT_EQ(parseMeta(readMeta()).actualSize, before.actualSize);
}

TEST_F(RecoveryTest, VersionTwoTakesTheSizeWordWithoutWarning) {
  ASSERT_EQ(peer({"fill", "v", "10", "0"}), 0);
  patchMeta(4, 2);
  // The false size 7 has no effect, since for version 2 the load goes by the data file's size
  // word.
  patchMeta(28, 7);
  QVKV* store = open();
  EXPECT_EQ(countLogged("[PavokeUpdateInfo] actual size"), 0u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(store->getUInt64("v" + std::to_string(i), 99), 0u + i);
}

// A store as an old writer left it: the key is the IV, the data file holds the size.
void writeVersionOneStore(const std::filesystem::path& data, const std::filesystem::path& metaPath,
                          const std::string& plain) {
  const std::string key16 = kStoreKeyText.substr(0, 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Key and IV are the same 16 bytes. CFB128 works as a stream, so the output is as long as the
  // input and no final call is needed.
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cfb128(), nullptr,
                     reinterpret_cast<const unsigned char*>(key16.data()),
                     reinterpret_cast<const unsigned char*>(key16.data()));
  std::string enc(plain.size(), '\0');
  int length = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(enc.data()), &length,
                    reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  EVP_CIPHER_CTX_free(ctx);
  std::string bytes(4096, '\0');
  // This sets the low byte of the size word alone, so plain must stay under 256 bytes.
  bytes[0] = static_cast<char>(plain.size());
  bytes.replace(4, enc.size(), enc);
  std::string meta(4096, '\0');
  // The CRC covers the encrypted bytes without the size word. The actual size in the meta file
  // stays zero.
  const uint32_t crc = crcOf(enc);
  for (int i = 0; i < 4; ++i) meta[i] = static_cast<char>(crc >> (8 * i));
  meta[4] = 1;
  WriteFile(data, bytes);
  WriteFile(metaPath, meta);
}

TEST_F(RecoveryTest, VersionOneStoreUsesTheKeyAsIv) {
  writeVersionOneStore(
      dataFile(), metaFile(),
      std::string("\xFF\xFF\xFF\x07", 4) + "\x03uin\x01\x2A" + "\x0cis_debug_net\x01\x01");
  QVKV* store = open();
  EXPECT_EQ(store->getUInt64("uin"), 42u);
  EXPECT_TRUE(store->getBool("is_debug_net"));
  // An append continues the key-IV stream and keeps version 1.
  ASSERT_TRUE(store->setUInt64(43, "uin"));
  const MetaFields after = parseMeta(readMeta());
  EXPECT_EQ(after.version, 1u);
  EXPECT_EQ(decoded().values["uin"], u64Bytes(43));
  store->clearMemoryCache();
  EXPECT_EQ(store->getUInt64("uin"), 43u);
}

// 0x7F announces a key of 127 bytes where only two follow. The literal is split before "ab"
// because a and b are hex digits and would join the escape.
TEST_F(RecoveryTest, DataThatChecksButDoesNotDecodeIsKeptAside) {
  // The second record's key length runs past the end of the region; the CRC holds.
  writeVersionOneStore(dataFile(), metaFile(),
                       std::string("\xFF\xFF\xFF\x07", 4) + "\x03uin\x01\x2A" + "\x7F" + "ab");
  const std::string data = readData(), meta = readMeta();

  QVKV* store = open();
  EXPECT_FALSE(store->getBool("uin"));
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(root_)) {
    if (entry.path().filename().string().find(".undecodable.") != std::string::npos) {
      kept.push_back(entry.path());
    }
  }
  ASSERT_EQ(kept.size(), 2u);
  // Directory order is unspecified; after sorting, the data copy comes first, as its path is a
  // prefix of the .crc path.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(ReadFile(kept[0]), data);
  EXPECT_EQ(kept[1].string(), kept[0].string() + ".crc");
  EXPECT_EQ(ReadFile(kept[1]), meta);
  EXPECT_EQ(countLogged("[PavokeUpdateInfo] data does not decode, files kept as "), 1u);
  // The store itself starts again, empty and writable.
  EXPECT_EQ(parseMeta(readMeta()).sequence, 1u);
  ASSERT_TRUE(store->setUInt64(5, "uin"));
  EXPECT_EQ(decoded().values.size(), 1u);
}

}  // namespace
}  // namespace pavoke::qvkv::testing
