// What the Win32 byte-range locks do on one handle under this system, step by step; the
// store's upgrade and roll-back rely on the results checked here.
#include <gtest/gtest.h>

#include <iostream>

#include "QVKV/Core/tests/peer_client.h"
#include "platform/win32.h"
#include "testing/test_support.h"

namespace pavoke::qvkv::testing {
namespace {

struct Step {
  BOOL ok;
  DWORD error;
};

Step lockByte(HANDLE file, DWORD flags) {
  OVERLAPPED range{};
  BOOL ok = LockFileEx(file, flags, 0, 1, 0, &range);
  return {ok, ok ? 0 : GetLastError()};
}

Step unlockByte(HANDLE file) {
  OVERLAPPED range{};
  BOOL ok = UnlockFileEx(file, 0, 1, 0, &range);
  return {ok, ok ? 0 : GetLastError()};
}

TEST(LockSemantics, OneHandleHoldingSharedAndExclusive) {
  pavoke::testing::TempDir dir;
  const auto path = dir.path() / "f.crc";
  pavoke::testing::WriteFile(path, std::string(4096, '\0'));
  const std::u16string wide = pavoke::testing::WinPath(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  auto probe = [&] { return runPeer(dir, {"probe", storePathArg(path)}) - 100; };

  // Upgrading in place: an exclusive lock over this handle's own shared lock.
  ASSERT_TRUE(lockByte(file, 0).ok);
  Step inPlace = lockByte(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY);
  std::cout << "exclusive over own shared: ok=" << inPlace.ok << " error=" << inPlace.error << "\n";
  EXPECT_FALSE(inPlace.ok);
  EXPECT_EQ(inPlace.error, static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  ASSERT_TRUE(unlockByte(file).ok);
  EXPECT_EQ(probe(), 3);

  // The roll-back: a shared lock over this handle's own exclusive lock, then one unlock.
  ASSERT_TRUE(lockByte(file, LOCKFILE_EXCLUSIVE_LOCK).ok);
  EXPECT_EQ(probe(), 0);
  Step shared = lockByte(file, LOCKFILE_FAIL_IMMEDIATELY);
  std::cout << "shared over own exclusive: ok=" << shared.ok << " error=" << shared.error << "\n";
  ASSERT_TRUE(shared.ok);
  ASSERT_TRUE(unlockByte(file).ok);
  const int afterFirstUnlock = probe();
  std::cout << "after the first unlock, another process may take: "
            << (afterFirstUnlock & 1 ? "shared " : "") << (afterFirstUnlock & 2 ? "exclusive" : "")
            << "\n";
  EXPECT_EQ(afterFirstUnlock, 1);  // the exclusive lock went first
  ASSERT_TRUE(unlockByte(file).ok);
  EXPECT_EQ(probe(), 3);
  // Windows answers ERROR_NOT_LOCKED here; Wine 8 answers ERROR_LOCK_VIOLATION. The store
  // never unlocks a byte it does not hold, so only the failure itself matters.
  Step extra = unlockByte(file);
  std::cout << "unlock of an unlocked byte: ok=" << extra.ok << " error=" << extra.error << "\n";
  EXPECT_FALSE(extra.ok);

  // A second shared lock on the same handle counts twice.
  ASSERT_TRUE(lockByte(file, 0).ok);
  ASSERT_TRUE(lockByte(file, LOCKFILE_FAIL_IMMEDIATELY).ok);
  ASSERT_TRUE(unlockByte(file).ok);
  EXPECT_EQ(probe(), 1);
  ASSERT_TRUE(unlockByte(file).ok);
  EXPECT_EQ(probe(), 3);
  CloseHandle(file);
}

}  // namespace
}  // namespace pavoke::qvkv::testing
