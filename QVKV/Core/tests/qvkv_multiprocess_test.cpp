// Two real processes on one store: this test process and the peer program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QVKV/Core/InterProcessLock.h"
#include "QVKV/Core/MemoryFile.h"
#include "QVKV/Core/tests/peer_client.h"
#include "QVKV/Core/tests/store_fixture.h"

namespace pavoke::qvkv::testing {
namespace {

class MultiProcessTest : public StoreTest {
 protected:
  std::vector<std::string> args(std::vector<std::string> rest) const {
    std::vector<std::string> all{rest[0], rootArg(), "PavokeUpdateInfo"};
    all.insert(all.end(), rest.begin() + 1, rest.end());
    return all;
  }
  std::string rootArg() const { return storePathArg(root_); }
};

TEST_F(MultiProcessTest, AnotherProcessAppendIsDecodedAlone) {
  QVKV* store = open();
  ASSERT_TRUE(store->setUInt64(1, "a"));
  ASSERT_EQ(store->getUInt64("a"), 1u);
  const size_t loadsBefore = countLogged("loading [");

  ASSERT_EQ(runPeer(dir_, args({"fill", "p", "1", "7"})), 0);
  bool has = false;
  EXPECT_EQ(store->getUInt64("p0", 0, &has), 7u);
  EXPECT_TRUE(has);
  EXPECT_EQ(store->getUInt64("a"), 1u);
  // No reload: only the new record was decoded.
  EXPECT_EQ(countLogged("loading ["), loadsBefore);
  EXPECT_EQ(countLogged("clearMemoryCache"), 0u);
  // This process appends behind the peer's record.
  ASSERT_TRUE(store->setUInt64(2, "a"));
  EXPECT_EQ(runPeer(dir_, args({"check", "a", "0", "0"})), 0);
  EXPECT_EQ(decoded().values["a"], u64Bytes(2));
  EXPECT_EQ(decoded().values["p0"], u64Bytes(7));
}

TEST_F(MultiProcessTest, AnotherProcessRewriteReloadsEverything) {
  QVKV* store = open();
  ASSERT_TRUE(store->setUInt64(1, "a"));
  const uint32_t sequence = parseMeta(readMeta()).sequence;
  // Enough to make the peer rewrite and grow the file under a new IV.
  ASSERT_EQ(runPeer(dir_, args({"fill", "k", "600", "0"})), 0);
  const MetaFields meta = parseMeta(readMeta());
  ASSERT_GT(meta.sequence, sequence);
  EXPECT_GT(readData().size(), 4096u);

  EXPECT_EQ(store->getUInt64("a"), 1u);
  EXPECT_TRUE(logged("[PavokeUpdateInfo] oldSeq " + std::to_string(sequence) + ", newSeq " +
                     std::to_string(meta.sequence)));
  EXPECT_TRUE(logged("clearMemoryCache [PavokeUpdateInfo]"));
  for (int i = 0; i < 600; ++i) ASSERT_EQ(store->getUInt64("k" + std::to_string(i), 9999), 0u + i);
  ASSERT_TRUE(store->setUInt64(5, "b"));
  EXPECT_EQ(runPeer(dir_, args({"check", "b", "0", "0"})), 0);
}

TEST_F(MultiProcessTest, ConcurrentWritersLoseNoValue) {
  constexpr int kKeys = 150;
  PeerProcess first(dir_, args({"stress", "x", "y", std::to_string(kKeys)}));
  PeerProcess second(dir_, args({"stress", "y", "x", std::to_string(kKeys)}));
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(second.started());
  EXPECT_EQ(first.wait(90000), 0);
  EXPECT_EQ(second.wait(90000), 0);
  QVKV* store = open();
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(store->getUInt64("x" + std::to_string(i)), 2000000u + i);
    EXPECT_EQ(store->getUInt64("y" + std::to_string(i)), 2000000u + i);
  }
  DecodedStore plain = decoded();
  EXPECT_EQ(plain.values.size(), 2u * kKeys);
}

TEST_F(MultiProcessTest, ReaderSeesOnlyTheWritersHistoryInItsOrder) {
  // Reads here mostly skip the file lock; every value must still be one the writer wrote,
  // never older than one already seen.
  constexpr uint64_t kCount = 3000;
  QVKV* store = open();
  PeerProcess writer(dir_, args({"count", "n", std::to_string(kCount)}));
  ASSERT_TRUE(writer.started());
  uint64_t lastN = 0, lastM = 0, reads = 0;
  int rc = -1;
  while (rc == -1) {
    rc = writer.wait(0);
    // The writer sets n = i before m = 7i + 3, so once m shows i, n shows i or later.
    const uint64_t m = store->getUInt64("nm");
    const uint64_t n = store->getUInt64("n");
    ++reads;
    if (m != 0) {
      ASSERT_EQ(m % 7, 3u) << m;
      ASSERT_GE(m, lastM);
      ASSERT_LE(m, 7 * kCount + 3);
      ASSERT_GE(n, (m - 3) / 7) << "n " << n << " after m " << m;
      lastM = m;
    }
    ASSERT_GE(n, lastN);
    ASSERT_LE(n, kCount);
    lastN = n;
  }
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(store->getUInt64("n"), kCount);
  EXPECT_EQ(store->getUInt64("nm"), 7 * kCount + 3);
  EXPECT_EQ(store->getUInt64("filler" + std::to_string(kCount % 97)), kCount);
  EXPECT_GT(reads, 10u);
}

TEST_F(MultiProcessTest, WriterWaitsWhileAnotherProcessReads) {
  ASSERT_NE(open(), nullptr);
  // The peer's hand-shake files go through the C library: POSIX paths in both builds.
  const std::string ready = (dir_.path() / "ready").string();
  const std::string go = (dir_.path() / "go").string();
  PeerProcess writer(dir_, args({"set-when", "w", "5", ready, go}));
  ASSERT_TRUE(writer.started());
  for (int i = 0; i < 1000 && !std::filesystem::exists(dir_.path() / "ready"); ++i) {
    EXPECT_EQ(writer.wait(10), -1);
  }
  ASSERT_TRUE(std::filesystem::exists(dir_.path() / "ready"));

  // Hold the readers' lock on the meta file as a read does, through a handle of our own.
  MemoryFile meta(pavoke::testing::WinPath(metaFile()));
  InterProcessLock reading(meta.handle());
  ASSERT_TRUE(reading.lock(LockType::kShared));
  pavoke::testing::WriteFile(dir_.path() / "go", "");
  EXPECT_EQ(writer.wait(500), -1);  // still waiting for the lock
  ASSERT_TRUE(reading.unlock(LockType::kShared));
  EXPECT_EQ(writer.wait(20000), 0);
  EXPECT_EQ(open()->getUInt64("w"), 5u);
}

}  // namespace
}  // namespace pavoke::qvkv::testing
