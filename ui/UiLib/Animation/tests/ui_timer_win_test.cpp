#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "ui/UiLib/Animation/tests/pump_messages.h"
#include "ui/UiLib/Animation/ui_timer.h"
#include "testing/process_win.h"

namespace UiLib {
namespace {

using testing::PumpMessages;

TEST(UITimer, StartFiresOnceAfterItsInterval) {
  UITimer timer;
  int fired = 0;
  const ULONGLONG started = GetTickCount64();
  ULONGLONG fired_at = 0;
  ASSERT_TRUE(timer.Start(100, [&] {
    ++fired;
    fired_at = GetTickCount64();
  }));
  EXPECT_TRUE(timer.IsRunning());
  ASSERT_TRUE(PumpMessages(2000, [&] { return fired > 0; }));
  PumpMessages(300);
  EXPECT_EQ(fired, 1);
  EXPECT_GE(fired_at - started, 90u);  // the system's timers may round a little down
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_FALSE(timer.Stop());  // idle: nothing to stop
}

TEST(UITimer, StartRepeatFiresUntilStop) {
  UITimer timer;
  int fired = 0;
  ASSERT_TRUE(timer.StartRepeat(30, [&] { ++fired; }));
  ASSERT_TRUE(PumpMessages(3000, [&] { return fired >= 3; }));
  EXPECT_TRUE(timer.IsRunning());
  EXPECT_TRUE(timer.Stop());
  const int at_stop = fired;
  PumpMessages(150);
  EXPECT_EQ(fired, at_stop);
  EXPECT_FALSE(timer.IsRunning());
}

TEST(UITimer, CallbackMayStopItsOwnTimer) {
  UITimer timer;
  int fired = 0;
  ASSERT_TRUE(timer.StartRepeat(20, [&] {
    ++fired;
    timer.Stop();
  }));
  ASSERT_TRUE(PumpMessages(2000, [&] { return fired > 0; }));
  PumpMessages(150);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer.IsRunning());
}

TEST(UITimer, AOneShotCallbackMayDestroyItsTimer) {
  alignas(UITimer) unsigned char storage[sizeof(UITimer)];
  auto* first = new (storage) UITimer;
  bool first_fired = false;
  int second_fired = 0;
  const std::string payload(64, 'x');  // too big to sit inside the function object
  ASSERT_TRUE(first->Start(10, [&, payload] {
    first_fired = true;
    first->~UITimer();
    // A new timer where the old one was has its id, as a reused allocation would: the
    // firing that destroyed the old one must leave it alone.
    auto* second = new (storage) UITimer;
    second->Start(10, [&] { ++second_fired; });
    EXPECT_EQ(payload.size(), 64u);
  }));
  EXPECT_TRUE(PumpMessages(2000, [&] { return second_fired > 0; }));
  EXPECT_TRUE(first_fired);
  EXPECT_EQ(second_fired, 1);
  std::launder(reinterpret_cast<UITimer*>(storage))->~UITimer();
}

TEST(UITimer, DestroyedRunningTimerNeverCallsBack) {
  int fired = 0;
  auto timer = std::make_unique<UITimer>();
  ASSERT_TRUE(timer->StartRepeat(10, [&] { ++fired; }));
  const uint64_t id = reinterpret_cast<uintptr_t>(timer.get());
  timer.reset();
  EXPECT_FALSE(TimerManager::GetInstance().HasTimer(id));
  PumpMessages(150);
  EXPECT_EQ(fired, 0);
}

TEST(UITimer, UnknownTimerIdIsIgnored) {
  // A WM_TIMER for an id the manager does not hold reaches no callback and breaks nothing.
  UITimer timer;
  int fired = 0;
  ASSERT_TRUE(timer.Start(20, [&] { ++fired; }));
  HWND window = static_cast<HWND>(
      pavoke::testing::FindProcessWindow(GetCurrentProcessId(), nullptr, u"UiTimerManagerWnd"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SendMessageW(window, WM_TIMER, 12345, 0), 0);
  ASSERT_TRUE(PumpMessages(2000, [&] { return fired > 0; }));
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace UiLib
