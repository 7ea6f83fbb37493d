/*
 * Checks that racing first calls end up with one shared object, and that a full destroy table
 * reports each further record.
 */
#include "app/base/qv_singleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/base/log.h"
#include "app/base/tests/log_capture.h"

namespace pavoke::app {
namespace {

std::atomic<int> g_constructed{0};

class Slow {
 public:
  static Slow* getInstance() { return qvSingleton<Slow>::getInstance(); }

 private:
  // The constructor is private, and the template is what calls it.
  friend class qvSingleton<Slow>;
  Slow() {
    ++g_constructed;
    // Keeps construction going long enough for the other threads to arrive before the instance is
    // published.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
};

// These threads call no Win32 function, so plain threads are fine under Wine too.
TEST(qvSingleton, ConcurrentFirstCallsMakeOneInstance) {
  std::vector<Slow*> seen(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // Each thread writes only its own element, and the joins come before the reads, so no lock is
    // needed.
    threads.emplace_back([&seen, i] { seen[i] = Slow::getInstance(); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(g_constructed.load(), 1);
  for (Slow* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(Slow::getInstance(), seen[0]);
}

class SingletonHelperTest : public testing::LogCaptureTest {};

TEST_F(SingletonHelperTest, RegistrationsPastTheTableAreLoggedAndDropped) {
  // The table is shared by the process and never emptied, so this case needs a process where
  // nothing was recorded earlier.
  for (int i = 0; i < SingletonHelper::kCapacity; ++i) SingletonHelper::Add([] {});
  EXPECT_TRUE(captured_.empty());
  SingletonHelper::Add([] {});
  SingletonHelper::Add([] {});
  ASSERT_EQ(captured_.size(), 2u);
  EXPECT_EQ(captured_[0].level, kLogError);
  EXPECT_EQ(captured_[0].tag, "QV_PAVOKEqvSingleton");
  EXPECT_EQ(captured_[0].function, "SingletonHelper::Add");
  EXPECT_EQ(captured_[0].text, "error singleton too much ,check memory leak");
}

}  // namespace
}  // namespace pavoke::app
