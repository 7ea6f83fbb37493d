/*
 * Checks which mutex GetClientMutex hands out for an IPC name and that ScopedReleaseMutex gives up
 * ownership when its scope ends. The cases look at real named kernel objects: MutexExists opens
 * them by name, and TakeFromAnotherThread tries to take one from a second thread.
 */
#include <gtest/gtest.h>

#include "ime/base/system_util.h"
#include "ime/base/tests/log_capture.h"
#include "ime/base/util.h"
#include "ime/ipc/client_mutex.h"
// clang-format off
#include "platform/win32.h"
// clang-format on

namespace sorq {
namespace {

// Whether a mutex of that name exists in this session.
bool MutexExists(const std::string& kind) {
  const std::u16string name =
      Util::Utf8ToWide("Local\\pavoke.mutex." + SystemUtil::GetUserSidText() + "." + kind + ".ipc");
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (h == nullptr) return false;
  CloseHandle(h);
  return true;
}

TEST(ClientMutex, IpcNamesMapToTheirKinds) {
  testing::LogCapture log;
  void* converter = GetClientMutex("session");
  ASSERT_NE(converter, nullptr);
  // A known name followed by further characters still gets that kind's mutex, while the shortened
  // "sessio" below falls to the shared fallback with a warning.
  EXPECT_EQ(GetClientMutex("session2"), converter);
  void* renderer = GetClientMutex("renderer");
  ASSERT_NE(renderer, nullptr);
  EXPECT_NE(renderer, converter);
  EXPECT_EQ(GetClientMutex("renderer_x"), renderer);
  EXPECT_FALSE(log.Has("unexpected IPC name"));
  void* fallback = GetClientMutex("foo");
  ASSERT_NE(fallback, nullptr);
  EXPECT_NE(fallback, converter);
  EXPECT_NE(fallback, renderer);
  EXPECT_EQ(GetClientMutex("sessio"), fallback);
  EXPECT_TRUE(log.Has("LOG(WARNING) unexpected IPC name: foo\n")) << log.All();
  EXPECT_TRUE(log.Has("LOG(WARNING) unexpected IPC name: sessio\n")) << log.All();
  EXPECT_FALSE(log.Has("LOG(ERROR)")) << log.All();
  // The names carry the user's SID.
  EXPECT_TRUE(MutexExists("converter"));
  EXPECT_TRUE(MutexExists("renderer"));
  EXPECT_TRUE(MutexExists("fallback"));
}

// The zero time-out makes this a probe that never blocks. A mutex belongs to the thread that took
// it, so the release has to happen here too.
DWORD WINAPI TryTake(void* mutex) {
  const DWORD result = WaitForSingleObject(mutex, 0);
  if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
  return result;
}

// A thread that owns a mutex can take it again at once, so a probe from the test's own thread
// would succeed even while it is held. The wait result comes back as the thread's exit code.
DWORD TakeFromAnotherThread(void* mutex) {
  HANDLE thread = CreateThread(nullptr, 0, TryTake, mutex, 0, nullptr);
  WaitForSingleObject(thread, 10000);
  DWORD result = 0;
  GetExitCodeThread(thread, &result);
  CloseHandle(thread);
  return result;
}

TEST(ClientMutex, ScopedReleaseLetsTheNextClientIn) {
  void* mutex = GetClientMutex("session");
  ASSERT_EQ(WaitForSingleObject(mutex, 1000), WAIT_OBJECT_0);
  {
    // The guard does not take the mutex; it releases the ownership gained by the wait above.
    ScopedReleaseMutex release(mutex);
    EXPECT_EQ(TakeFromAnotherThread(mutex), DWORD{WAIT_TIMEOUT});
  }
  EXPECT_EQ(TakeFromAnotherThread(mutex), DWORD{WAIT_OBJECT_0});
  ScopedReleaseMutex nothing(nullptr);
}

TEST(ClientMutex, OpensTheMutexAnotherClientMade) {
  const std::u16string name =
      Util::Utf8ToWide("Local\\pavoke.mutex." + SystemUtil::GetUserSidText() + ".converter.ipc");
  // If the mutex already exists, CreateMutexW opens it, so the case does not depend on which test
  // ran first.
  HANDLE first = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(first, nullptr);
  void* mine = GetClientMutex("session");
  ASSERT_NE(mine, nullptr);
  // One object behind both handles: taken through one, busy through the other.
  ASSERT_EQ(WaitForSingleObject(first, 1000), WAIT_OBJECT_0);
  EXPECT_EQ(TakeFromAnotherThread(mine), DWORD{WAIT_TIMEOUT});
  ReleaseMutex(first);
  CloseHandle(first);
}

}  // namespace
}  // namespace sorq
