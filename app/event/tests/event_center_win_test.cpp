/*
 * Runs the process's real hub on its Win32 window, with the test thread as the UI thread. Posts
 * come from a worker thread or from the window timer, and handlers run only while the test takes
 * messages from its queue, so Collect needs no lock. Both tests share one hub.
 */
#include "app/event/event_center.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32.h"
#include "testing/wait.h"

namespace pavoke::app {
namespace {

class Collect : public EventHandler {
 public:
  // Needed because the hub outlives each test: a registration left behind would point at a dead
  // object.
  ~Collect() override { unregEvents(regs); }
  void eventProc(int32_t id, int64_t flag, EventParam*) override { seen.push_back(id); }
  EventRegList regs;
  std::vector<int32_t> seen;
};

DWORD WINAPI PostTwo(void*) {
  EventCenter::getInstance()->postEvent({4, 1, nullptr});
  EventCenter::getInstance()->postEvent({5, 1, nullptr});
  return 0;
}

// Pumps messages until `done` or the deadline.
template <typename Done>
void Pump(Done done, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + pavoke::testing::ScaledMs(timeout_ms);
  MSG msg;
  while (!done() && GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
}

TEST(EventCenterWin, WorkerPostsArriveOnTheUiThreadAfterOneMessage) {
  EventCenter* hub = EventCenter::getInstance();
  hub->init();
  Collect c;
  hub->regEventProc(c.regs, 4, &c);
  hub->regEventProc(c.regs, 5, &c);
  HANDLE t = CreateThread(nullptr, 0, PostTwo, nullptr, 0, nullptr);
  // Both records are queued before any message is read, so the second post finds the first one's
  // wake still pending and exactly one message arrives.
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  MSG msg;
  int dispatch_messages = 0;
  while (PeekMessageW(&msg, nullptr, EventCenter::kDispatchMessage, EventCenter::kDispatchMessage,
                      PM_REMOVE)) {
    ++dispatch_messages;
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(dispatch_messages, 1);
  EXPECT_EQ(c.seen, (std::vector<int32_t>{4, 5}));
}

TEST(EventCenterWin, DelayedEventsFireOnTheWindowTimerInOrder) {
  EventCenter* hub = EventCenter::getInstance();
  hub->init();
  Collect c;
  hub->regEventProc(c.regs, 13, &c);
  hub->regEventProc(c.regs, 14, &c);
  const ULONGLONG start = GetTickCount64();
  hub->delayPostEvent(300, 14, 0, nullptr);
  // Falls due before the earlier call's event, so the running timer has to be shortened.
  hub->delayPostEvent(100, 13, 1, nullptr);
  Pump([&] { return c.seen.size() == 2; }, 5000);
  EXPECT_EQ(c.seen, (std::vector<int32_t>{13, 14}));
  EXPECT_GE(GetTickCount64() - start, 300u);
}

}  // namespace
}  // namespace pavoke::app
