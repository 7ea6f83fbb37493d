#include <gtest/gtest.h>

#include <mutex>

#include "platform/win32.h"

namespace {

std::mutex g_held;

// Its destructor takes the lock that a thread still holds when the tests end.
struct NeedsTheLock {
  ~NeedsTheLock() { std::lock_guard<std::mutex> lock(g_held); }
};
NeedsTheLock g_needs_the_lock;

DWORD WINAPI HoldForever(void* locked) {
  g_held.lock();
  SetEvent(static_cast<HANDLE>(locked));
  Sleep(INFINITE);
  return 0;
}

// The evidence is the program's own status: an end that ran the destructor after
// ExitProcess stopped the thread would wait for the lock until Wine killed the program.
TEST(TestMain, EndsWhileAThreadHoldsALockThatADestructorTakes) {
  HANDLE locked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, &HoldForever, locked, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(locked, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(locked);
}

}  // namespace
