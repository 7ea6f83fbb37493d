/*
 * Tests the small helpers under the logger: the growing and the fixed-window buffers, affix
 * matching, ticks, threads and the spin lock. Failed assertions inside the buffers come out as log
 * lines, so those tests hold a CaptureAppender and compare its texts through AssertTexts. The
 * delayed thread test replaces the real wait with FakeDelay, which lets it run a two-minute delay
 * without waiting for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "log/comm/auto_buffer.h"
#include "log/comm/ptr_buffer.h"
#include "log/comm/spin_lock.h"
#include "log/comm/strutil.h"
#include "log/comm/thread.h"
#include "log/comm/tick.h"
#include "log/tests/capture.h"

namespace kesk::comm {
namespace {

using qlog::testing::CaptureAppender;

// Checks level and tag of the captured lines on the way, so a caller has just the texts and their
// order left to compare.
std::vector<std::string> AssertTexts(const CaptureAppender& capture) {
  std::vector<std::string> texts;
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.info.level, qlog::Fatal);
    EXPECT_EQ(line.tag, "kesk::comm");
    texts.push_back(line.text);
  }
  return texts;
}

TEST(AutoBuffer, GrowsInWholeUnitsAndKeepsTheRestZeroed) {
  AutoBuffer buffer(128);
  const uint8_t one = 0xAA;
  buffer.Write(&one, 1);
  EXPECT_EQ(buffer.Capacity(), 128u);
  EXPECT_EQ(buffer.Length(), 1u);
  std::vector<uint8_t> more(200, 0x55);
  buffer.Write(more.data(), more.size());
  // 1 + 200 = 201 bytes need two units of 128, hence 256; bytes 201 to 255 must read as zero.
  EXPECT_EQ(buffer.Capacity(), 256u);
  EXPECT_EQ(buffer.Length(), 201u);
  EXPECT_EQ(buffer.Pos(), 201);
  for (size_t i = 201; i < 256; ++i) ASSERT_EQ(*buffer.Ptr(i), 0) << i;
  buffer.Reset();
  EXPECT_EQ(buffer.Capacity(), 0u);
  EXPECT_EQ(buffer.Length(), 0u);
}

TEST(AutoBuffer, WarnsOnceBeyondFiftyMebibytesAndStillGrows) {
  CaptureAppender capture;
  AutoBuffer buffer(128);
  // One byte past 50 * 1024 * 1024 = 52428800, the smallest length that trips the assertion. It
  // reports but does not refuse the growth.
  const size_t needed = 52428800 + 1;
  buffer.Reserve(needed, true);
  EXPECT_GE(buffer.Capacity(), needed);
  EXPECT_EQ(buffer.Length(), needed);
  EXPECT_EQ(AssertTexts(capture),
            std::vector<std::string>{"[ASSERT(_len <= 50 * 1024 * 1024)]52428801"});
}

TEST(AutoBuffer, WriteAtBeforeTheStartIsReportedAndDropped) {
  CaptureAppender capture;
  AutoBuffer buffer(16);
  buffer.WriteAt(-1, "x", 1);
  EXPECT_EQ(buffer.Length(), 0u);
  // A negative position also fails the unsigned comparison with the length.
  EXPECT_EQ(AssertTexts(capture), (std::vector<std::string>{"[ASSERT(0 <= _pos)]",
                                                            "[ASSERT((size_t)_pos <= Length())]"}));
}

TEST(PtrBuffer, WriteCopiesOnlyWhatFits) {
  uint8_t window[16] = {};
  PtrBuffer buffer(window, 0, sizeof(window));
  const char data[] = "0123456789abcdefghij";
  // Twenty bytes are offered to a window of sixteen: the last four are dropped and nothing is
  // written past the window.
  buffer.Write(data, 20);
  EXPECT_EQ(buffer.Length(), 16u);
  EXPECT_EQ(buffer.Pos(), 16);
  EXPECT_EQ(memcmp(window, data, 16), 0);
}

TEST(PtrBuffer, SetLengthKeepsWithinTheWindowAndReports) {
  uint8_t window[16] = {};
  const struct {
    int64_t pos;
    size_t len;
    size_t want_length;
    int64_t want_pos;
    std::vector<std::string> reports;
  } cases[] = {
      {10, 20, 16, 10, {"[ASSERT(_nLenght <= MaxLength())]"}},
      {-3, 5, 5, 0, {"[ASSERT(0 <= _nPos)]", "[ASSERT((size_t)_nPos <= _nLenght)]"}},
      {4, 8, 8, 4, {}},
      {16, 16, 16, 16, {}},
  };
  // The capture is made anew for each case, so one case's reports cannot show up in the next. In
  // the second case -3 cast to size_t is a huge number, which is why it fails both position checks
  // and still ends at 0.
  for (const auto& c : cases) {
    CaptureAppender capture;
    PtrBuffer buffer(window, 0, sizeof(window));
    buffer.SetLength(c.pos, c.len);
    EXPECT_EQ(buffer.Length(), c.want_length) << c.pos << "," << c.len;
    EXPECT_EQ(buffer.Pos(), c.want_pos) << c.pos << "," << c.len;
    EXPECT_EQ(AssertTexts(capture), c.reports) << c.pos << "," << c.len;
  }
}

TEST(StringHelpers, EmptyAffixesMatch) {
  EXPECT_TRUE(starts_with("QV_PAVOKE_20230113.qlog", "QV_PAVOKE_2023"));
  EXPECT_TRUE(starts_with("abc", ""));
  EXPECT_FALSE(starts_with("ab", "abc"));
  EXPECT_TRUE(ends_with("x.qlog", "qlog"));
  EXPECT_TRUE(ends_with("abc", ""));
  EXPECT_FALSE(ends_with("og", "qlog"));
}

TEST(Ticks, TickValueStartsNearTwoBillion) {
  const int64_t first = tick_value();
  EXPECT_GE(first, 2000000000);
  EXPECT_LT(first, 2000000000 + 3600 * 1000);
  EXPECT_GE(tick_value(), first);
}

// A delay that returns when the test releases it, recording the delay asked for.
class FakeDelay {
 public:
  Thread::DelayWait Wait() {
    // The returned function keeps a pointer to this object, so the FakeDelay must outlive the
    // thread that waits in it.
    return [this](int64_t ms) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Set under the mutex before waiting, so WaitUntilAsked can return while the delay is still
      // held. Both waits share one condition variable, hence notify_all and a predicate in each.
      asked_ = ms;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_; });
    };
  }
  int64_t WaitUntilAsked() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return asked_ >= 0; });
    return asked_;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  // Negative means that no delay has been asked for yet; a delay of 0 would count as asked.
  int64_t asked_ = -1;
  bool released_ = false;
};

TEST(Thread, DelayedTaskOfADestroyedThreadStillRuns) {
  FakeDelay delay;
  std::atomic<bool> ran{false};
  std::mutex mutex;
  std::condition_variable done;
  {
    // The Thread object dies at the end of this block while its task is still held in the delay.
    // The variables the task uses live outside the block because it runs later.
    Thread thread(
        [&] {
          std::lock_guard<std::mutex> lock(mutex);
          ran = true;
          done.notify_all();
        },
        false, delay.Wait());
    EXPECT_EQ(thread.StartDelayed(120000), 0);
  }
  EXPECT_EQ(delay.WaitUntilAsked(), 120000);
  EXPECT_FALSE(ran);
  delay.Release();
  // The task sets ran and notifies while holding this mutex, so the wake-up cannot fall between
  // the check and the wait, and the locals stay alive until the task has let go of them.
  std::unique_lock<std::mutex> lock(mutex);
  done.wait(lock, [&] { return ran.load(); });
}

TEST(Thread, JoinWaitsForTheTaskAndReturnsAtOnceOnItsOwnThread) {
  std::atomic<int> runs{0};
  Thread* self = nullptr;
  Thread thread([&] {
    self->Join();  // the task's own thread: returns without waiting
    ++runs;
  });
  // The task reaches its own Thread through this pointer, so it must be set before Start.
  self = &thread;
  ASSERT_EQ(thread.Start(), 0);
  thread.Join();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(thread.IsRunning());
  // The same object starts again once the task ended.
  ASSERT_EQ(thread.Start(), 0);
  thread.Join();
  EXPECT_EQ(runs, 2);
}

TEST(SpinLock, KeepsCountsExactUnderContention) {
  SpinLock lock;
  int64_t counter = 0;
  std::vector<std::unique_ptr<Thread>> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(std::make_unique<Thread>([&] {
      for (int i = 0; i < 20000; ++i) {
        SpinLockGuard guard(lock);
        // A plain integer: without the guard, increments from the four threads would be lost and
        // the sum would fall short of 4 * 20000 = 80000.
        ++counter;
      }
    }));
    ASSERT_EQ(threads.back()->Start(), 0);
  }
  for (auto& t : threads) t->Join();
  EXPECT_EQ(counter, 80000);
  EXPECT_FALSE(lock.islocked());
}

}  // namespace
}  // namespace kesk::comm
