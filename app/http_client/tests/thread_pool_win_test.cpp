#include "app/http_client/thread_pool.h"

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "testing/wait.h"

namespace pavoke::app {
namespace {

constexpr DWORD kWaitMs = 10000;

// A task that reports its start and thread, then waits to be released.
struct Gate {
  Gate()
      : started(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Gate() {
    SetEvent(release);
    CloseHandle(started);
    // `release` is left to the process: a worker may still be returning from its wait.
  }
  bool Started(DWORD wait_ms = kWaitMs) const {
    return WaitForSingleObject(started, wait_ms) == WAIT_OBJECT_0;
  }

  HANDLE started;
  HANDLE release;
  DWORD thread = 0;
};

void Blocking(void* argument) {
  auto* gate = static_cast<Gate*>(argument);
  gate->thread = GetCurrentThreadId();
  SetEvent(gate->started);
  WaitForSingleObject(gate->release, kWaitMs);
}

TEST(ThreadPool, RunsTasksInQueueOrderOnAtMostTwoWorkers) {
  // Never destroyed: started workers live until the process ends.
  auto* pool = new ThreadPool();
  Gate gates[5];

  pool->Post(&Blocking, &gates[0]);
  ASSERT_TRUE(gates[0].Started());
  EXPECT_EQ(pool->runningCount(), 1);

  // The first worker is busy: a second one starts.
  pool->Post(&Blocking, &gates[1]);
  ASSERT_TRUE(gates[1].Started());
  EXPECT_EQ(pool->runningCount(), 2);
  EXPECT_NE(gates[0].thread, gates[1].thread);

  // Both are busy: the rest wait in the queue.
  for (int i = 2; i < 5; ++i) pool->Post(&Blocking, &gates[i]);
  EXPECT_EQ(pool->runningCount(), 2);
  EXPECT_FALSE(gates[2].Started(100));

  // Each freed worker takes the front task.
  SetEvent(gates[0].release);
  ASSERT_TRUE(gates[2].Started());
  EXPECT_EQ(gates[2].thread, gates[0].thread);
  EXPECT_FALSE(gates[3].Started(0));

  SetEvent(gates[1].release);
  ASSERT_TRUE(gates[3].Started());
  EXPECT_EQ(gates[3].thread, gates[1].thread);
  EXPECT_FALSE(gates[4].Started(0));

  SetEvent(gates[3].release);
  ASSERT_TRUE(gates[4].Started());
  EXPECT_EQ(gates[4].thread, gates[1].thread);
  EXPECT_EQ(pool->runningCount(), 2);
}

struct Counter {
  static constexpr LONG kTasks = 200;
  LONG count = 0;
  HANDLE all_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

void Count(void* argument) {
  auto* counter = static_cast<Counter*>(argument);
  if (InterlockedIncrement(&counter->count) == Counter::kTasks) SetEvent(counter->all_done);
}

TEST(ThreadPool, ProcessPoolRunsEveryTask) {
  ThreadPool* pool = ThreadPool::getInstance();
  EXPECT_EQ(pool, ThreadPool::getInstance());
  Counter counter;
  for (LONG i = 0; i < Counter::kTasks; ++i) pool->Post(&Count, &counter);
  ASSERT_EQ(WaitForSingleObject(counter.all_done, kWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(counter.count, Counter::kTasks);
  EXPECT_GE(pool->runningCount(), 1);
  EXPECT_LE(pool->runningCount(), 2);
}

void Throws(void*) { throw 1; }

TEST(ThreadPool, AWorkerEndedByAnExceptionIsReplaced) {
  auto* pool = new ThreadPool();
  pool->Post(&Throws, nullptr);
  const ULONGLONG end = GetTickCount64() + pavoke::testing::ScaledMs(kWaitMs);
  while (pool->runningCount() != 0 && GetTickCount64() < end) Sleep(5);
  ASSERT_EQ(pool->runningCount(), 0);

  Gate gates[2];
  pool->Post(&Blocking, &gates[0]);
  ASSERT_TRUE(gates[0].Started());
  pool->Post(&Blocking, &gates[1]);
  ASSERT_TRUE(gates[1].Started());
  EXPECT_EQ(pool->runningCount(), 2);
}

}  // namespace
}  // namespace pavoke::app
