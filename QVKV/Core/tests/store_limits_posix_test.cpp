// Failures that only the native build can provoke: a file-size limit and threads.
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>

#include "QVKV/Core/ThreadLock.h"
#include "QVKV/Core/tests/store_fixture.h"

namespace pavoke::qvkv::testing {
namespace {

TEST_F(StoreTest, FailedResizeLeavesTheValueUnstoredAndTheFileIntact) {
  QVKV* store = open();
  ASSERT_TRUE(store->setUInt64(1, "kept"));
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
  // signal ignored, the write fails with an error that the store can report.
  signal(SIGXFSZ, SIG_IGN);
  // The soft limit leaves room for the 4096-byte file but not for the 10000-byte value. The hard
  // limit stays unlimited, so the soft one can be raised again below.
  rlimit limit{8192, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

  std::string large(10000, 'L');
  EXPECT_FALSE(
      store->storeValue(KVBuffer(large.data(), large.size(), KVBuffer::Mode::kCopy), "big"));
  EXPECT_EQ(countLogged("fail to zeroFile"), 1u);
  EXPECT_EQ(readData().size(), 4096u);
  EXPECT_EQ(store->lookupValue("big").length(), 0u);
  EXPECT_EQ(store->getUInt64("kept"), 1u);
  EXPECT_EQ(decoded().values.size(), 1u);

  limit.rlim_cur = RLIM_INFINITY;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_TRUE(
      store->storeValue(KVBuffer(large.data(), large.size(), KVBuffer::Mode::kCopy), "big"));
  EXPECT_EQ(store->lookupValue("big").length(), large.size());
  EXPECT_EQ(decoded().values["big"], large);
}

std::atomic<int> g_runs{0};
void slowOnce() {
  // The pause gives the other threads time to arrive while the first call is still running.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ++g_runs;
}

TEST(ThreadOnce, RunsOnceWhileOthersWait) {
  ThreadOnceToken token{0};
  std::atomic<int> sawDone{0};
  auto body = [&] {
    ThreadOnce(&token, slowOnce);
    // Checked right after ThreadOnce returns: a thread let through early would still see no
    // finished run and would not be counted.
    if (token.load() == 2 && g_runs.load() == 1) ++sawDone;
  };
  std::thread a(body), b(body), c(body);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(g_runs.load(), 1);
  EXPECT_EQ(sawDone.load(), 3);
}

TEST_F(StoreTest, ThreadsOfOneProcessShareAStore) {
  QVKV* store = open();
  auto writer = [&](const std::string& prefix) {
    for (int i = 0; i < 300; ++i) store->setUInt64(i, prefix + std::to_string(i));
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  for (int i = 0; i < 300; ++i) {
    // The default 9999 lies outside the written range 0 to 299, so a lost key cannot pass for a
    // stored value.
    EXPECT_EQ(store->getUInt64("a" + std::to_string(i), 9999), 0u + i);
    EXPECT_EQ(store->getUInt64("b" + std::to_string(i), 9999), 0u + i);
  }
  EXPECT_EQ(decoded().values.size(), 600u);
}

}  // namespace
}  // namespace pavoke::qvkv::testing
