/*
 * Runs NamedEventListener against real kernel objects, with the test itself or a sleeper process
 * playing the server. The cases cover creating and opening the event and the three answers of
 * WaitForEventOrExit. Where only the event or the time-out should decide, the test passes its own
 * process id, since that process cannot end during the wait.
 */
#include <gtest/gtest.h>

#include "absl/flags/flag.h"
#include "ime/base/system_util.h"
#include "ime/base/tests/log_capture.h"
#include "ime/base/util.h"
#include "ime/ipc/named_event.h"
#include "ime/ipc/tests/process_fixture_win.h"

namespace sorq {
namespace {

constexpr uint32_t kShortTimeoutMs = 200;

std::u16string ReadyEventName() { return Util::Utf8ToWide(BuildReadyEventName()); }

TEST(NamedEvent, NameCarriesTheSid) {
  EXPECT_EQ(BuildReadyEventName(),
            "Local\\pavoke.event." + SystemUtil::GetUserSidText() + ".session");
}

TEST(NamedEvent, CreatesTheEventWhenTheServerHasNot) {
  absl::SetFlag(&FLAGS_v, 1);
  testing::LogCapture log;
  NamedEventListener listener;
  ASSERT_TRUE(listener.IsAvailable());
  // Holds only while nobody else has the event open: Windows removes a named event when its last
  // handle closes.
  EXPECT_TRUE(listener.IsOwner());
  EXPECT_TRUE(log.Has("NamedEventListener session is created")) << log.All();
  // Manual reset, not signalled, reachable by name.
  HANDLE server = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, ReadyEventName().c_str());
  ASSERT_NE(server, nullptr);
  // SYNCHRONIZE was requested for this wait, EVENT_MODIFY_STATE for the SetEvent that follows.
  EXPECT_EQ(WaitForSingleObject(server, 0), DWORD{WAIT_TIMEOUT});
  SetEvent(server);
  EXPECT_EQ(listener.WaitForEventOrExit(GetCurrentProcessId(), kShortTimeoutMs),
            NamedEventListener::kEventSignaled);
  // The second wait must succeed too: a manual-reset event stays signalled, while an auto-reset
  // one would have been consumed by the first.
  EXPECT_EQ(listener.WaitForEventOrExit(GetCurrentProcessId(), kShortTimeoutMs),
            NamedEventListener::kEventSignaled);
  CloseHandle(server);
}

TEST(NamedEvent, OpensTheServersEvent) {
  // Has to exist before the listener is constructed and stay open until then, or the listener
  // would create its own event and become the owner.
  HANDLE server = CreateEventW(nullptr, TRUE, FALSE, ReadyEventName().c_str());
  ASSERT_NE(server, nullptr);
  absl::SetFlag(&FLAGS_v, 1);
  testing::LogCapture log;
  NamedEventListener listener;
  ASSERT_TRUE(listener.IsAvailable());
  EXPECT_FALSE(listener.IsOwner());
  EXPECT_TRUE(log.Has("NamedEventListener session is created")) << log.All();
  CloseHandle(server);
}

TEST(NamedEvent, TimesOutWhileTheProcessRuns) {
  testing::LogCapture log;
  NamedEventListener listener;
  const DWORD start = GetTickCount();
  EXPECT_EQ(listener.WaitForEventOrExit(GetCurrentProcessId(), kShortTimeoutMs),
            NamedEventListener::kTimeout);
  // GetTickCount advances in steps of roughly 10 to 16 ms, so a full wait can measure slightly
  // short; 20 ms are allowed for that.
  EXPECT_GE(GetTickCount() - start, kShortTimeoutMs - 20);
  EXPECT_TRUE(log.Has("LOG(WARNING) NamedEvent timeout ")) << log.All();
}

TEST(NamedEvent, EndedProcessAnswersTwo) {
  pavoke::testing::TempDir dir;
  testing::SleeperProcess server(dir, "pavoke_server.exe");
  ASSERT_TRUE(server.started());
  NamedEventListener listener;
  // Ended while a handle still holds it: the wait sees the process signalled.
  TerminateProcess(server.handle(), 1);
  // The fixture's open handle keeps the process object alive, so OpenProcess succeeds and the wait
  // itself reports the second handle.
  EXPECT_EQ(listener.WaitForEventOrExit(server.id(), NamedEventListener::kDefaultTimeoutMs),
            NamedEventListener::kProcessEnded);
  // Gone altogether: answered at once.
  const uint32_t id = server.id();
  server.End();
  testing::LogCapture log;
  const DWORD start = GetTickCount();
  EXPECT_EQ(listener.WaitForEventOrExit(id, NamedEventListener::kDefaultTimeoutMs),
            NamedEventListener::kProcessEnded);
  // Without waiting its time-out: the wait's own bound, not how fast this machine is.
  EXPECT_LT(GetTickCount() - start, NamedEventListener::kDefaultTimeoutMs);
  // Error 87 is ERROR_INVALID_PARAMETER, the one OpenProcess failure that is answered without
  // waiting.
  EXPECT_TRUE(log.Has("LOG(ERROR) OpenProcess: failed() 87 " + std::to_string(id))) << log.All();
  EXPECT_TRUE(log.Has("LOG(ERROR) No such process found: " + std::to_string(id))) << log.All();
}

}  // namespace
}  // namespace sorq
