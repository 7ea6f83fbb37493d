/*
 * Checks InterProcessLock from two sides: its own counters, and what a separate peer process can
 * still take on the file. The lock borrows the handle of a MemoryFile, so the file is declared
 * before the lock in each test. After a change of state the tests start a peer that tries both
 * kinds of lock without waiting, which shows whether the system lock followed the counters.
 */
#include "QVKV/Core/InterProcessLock.h"

#include <gtest/gtest.h>

#include "QVKV/Core/MemoryFile.h"
#include "QVKV/Core/tests/peer_client.h"
#include "testing/test_support.h"

namespace pavoke::qvkv::testing {
namespace {

// What another process can take at once on byte 0: 1 shared, 2 exclusive.
int probe(const pavoke::testing::TempDir& dir, const std::filesystem::path& file) {
  // The peer exits with 100 plus the free kinds, so a failure such as 65 for an unopened file
  // becomes -35 and matches no constant.
  return runPeer(dir, {"probe", storePathArg(file)}) - 100;
}

// There is no constant for 2 alone: whoever could take the byte exclusively could also take it
// shared.
constexpr int kNone = 0, kSharedOnly = 1, kBoth = 3;

TEST(InterProcessLock, CountsNestAndCallTheSystemOnlyAtTheEdges) {
  pavoke::testing::TempDir dir;
  MemoryFile file(pavoke::testing::WinPath(dir.path() / "f.crc"));
  InterProcessLock lock(file.handle());

  // Unlocking with a zero count must fail and leave the count at zero instead of wrapping round.
  EXPECT_FALSE(lock.unlock(LockType::kShared));
  EXPECT_FALSE(lock.unlock(LockType::kExclusive));
  EXPECT_EQ(lock.sharedCount(), 0u);

  ASSERT_TRUE(lock.lock(LockType::kExclusive));
  ASSERT_TRUE(lock.lock(LockType::kShared));  // counted only
  EXPECT_EQ(lock.sharedCount(), 1u);
  ASSERT_TRUE(lock.unlock(LockType::kShared));
  EXPECT_EQ(lock.exclusiveCount(), 1u);
  ASSERT_TRUE(lock.lock(LockType::kExclusive));
  EXPECT_EQ(lock.exclusiveCount(), 2u);
  ASSERT_TRUE(lock.unlock(LockType::kExclusive));
  ASSERT_TRUE(lock.unlock(LockType::kExclusive));
  EXPECT_EQ(lock.exclusiveCount(), 0u);

  InterProcessLock invalid(kInvalidFileHandle);
  EXPECT_FALSE(invalid.lock(LockType::kShared));
  EXPECT_FALSE(invalid.unlock(LockType::kShared));
}

// The upgrade from shared to exclusive and the roll-back, as another process sees them.
TEST(InterProcessLock, UpgradeAndRollBackAsAnotherProcessSeesThem) {
  pavoke::testing::TempDir dir;
  const auto path = dir.path() / "f.crc";
  MemoryFile file(pavoke::testing::WinPath(path));
  InterProcessLock lock(file.handle());

  EXPECT_EQ(probe(dir, path), kBoth);
  ASSERT_TRUE(lock.lock(LockType::kShared));
  EXPECT_EQ(probe(dir, path), kSharedOnly);
  ASSERT_TRUE(lock.lock(LockType::kExclusive));  // upgrade
  EXPECT_EQ(probe(dir, path), kNone);
  ASSERT_TRUE(lock.lock(LockType::kShared));  // counted inside the exclusive holding
  ASSERT_TRUE(lock.unlock(LockType::kShared));
  EXPECT_EQ(probe(dir, path), kNone);
  // The shared count taken before the upgrade is still 1, so this must leave a shared lock behind
  // and not free the byte.
  ASSERT_TRUE(lock.unlock(LockType::kExclusive));  // roll back to shared
  EXPECT_EQ(lock.sharedCount(), 1u);
  EXPECT_EQ(lock.exclusiveCount(), 0u);
  EXPECT_EQ(probe(dir, path), kSharedOnly);
  ASSERT_TRUE(lock.unlock(LockType::kShared));
  EXPECT_EQ(probe(dir, path), kBoth);
}

TEST(InterProcessLock, TwoHandlesInOneProcessExcludeEachOther) {
  pavoke::testing::TempDir dir;
  const auto path = dir.path() / "f.crc";
  MemoryFile a(pavoke::testing::WinPath(path));
  MemoryFile b(pavoke::testing::WinPath(path));
  InterProcessLock lockA(a.handle());
  ASSERT_TRUE(lockA.lock(LockType::kExclusive));
  EXPECT_EQ(probe(dir, path), kNone);
  ASSERT_TRUE(lockA.unlock(LockType::kExclusive));
  InterProcessLock lockB(b.handle());
  ASSERT_TRUE(lockB.lock(LockType::kShared));
  ASSERT_TRUE(lockA.lock(LockType::kShared));
  // Both handles hold shared locks, so the peer may join them but cannot take the byte
  // exclusively.
  EXPECT_EQ(probe(dir, path), kSharedOnly);
  ASSERT_TRUE(lockA.unlock(LockType::kShared));
  ASSERT_TRUE(lockB.unlock(LockType::kShared));
}

}  // namespace
}  // namespace pavoke::qvkv::testing
