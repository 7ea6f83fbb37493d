#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/UiLib/Core/testing/paint_manager_test_support.h"
#include "testing/wait.h"

namespace UiLib {
namespace {

using testing::g_events;
using testing::HostWnd;
using testing::Probe;
using testing::TypesOf;

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    testing::SetKeys({});
    ASSERT_NE(wnd.Create(nullptr, u"loop", WS_POPUP, 0, 0, 0, 200, 100), nullptr);
    root = new CHorizontalLayoutUI();
    a = new Probe();
    b = new Probe();
    root->Add(a);
    root->Add(b);
    wnd.pm.AttachDialog(root);
    g_events.clear();
  }
  // The control and the caller's id that a WM_TIMER of this window timer id reaches. The
  // manager's own handling: the message gate lets a WM_TIMER reach it only under the system's
  // id it drew for the timer, with this id in its place.
  std::pair<CControlUI*, WPARAM> TimerTarget(UINT window_timer_id) {
    g_events.clear();
    LRESULT lres = 0;
    wnd.pm.MessageHandler(WM_TIMER, window_timer_id, 0, lres);
    if (g_events.empty()) return {nullptr, 0};
    EXPECT_EQ(g_events[0].type, kEventTimer);
    return {g_events[0].control, g_events[0].wparam};
  }

  HostWnd wnd;
  CHorizontalLayoutUI* root = nullptr;
  Probe* a = nullptr;
  Probe* b = nullptr;
};

using Target = std::pair<CControlUI*, WPARAM>;

TEST_F(LoopTest, TimersGetWindowIdsFrom17AndRestartOnTheirOwnId) {
  EXPECT_TRUE(wnd.pm.SetTimer(a, 5, 1000));
  EXPECT_FALSE(wnd.pm.SetTimer(a, 5, 1000));
  EXPECT_TRUE(wnd.pm.SetTimer(b, 6, 1000));
  EXPECT_EQ(TimerTarget(17), Target(a, 5));
  EXPECT_EQ(TimerTarget(18), Target(b, 6));
  EXPECT_TRUE(wnd.pm.KillTimer(a, 5));
  EXPECT_FALSE(wnd.pm.KillTimer(a, 5));
  EXPECT_EQ(TimerTarget(17), Target(nullptr, 0));
  EXPECT_TRUE(wnd.pm.SetTimer(a, 5, 1000));
  EXPECT_EQ(TimerTarget(17), Target(a, 5));
}

TEST_F(LoopTest, TimerIdsStillHeldAreSkippedSoNoTwoRecordsShareOne) {
  // 255 window timer ids exist; all held, a further timer is refused.
  ASSERT_TRUE(wnd.pm.SetTimer(a, 1, 60000));
  for (UINT id = 0; id < 254; ++id) ASSERT_TRUE(wnd.pm.SetTimer(b, id, 60000)) << id;
  EXPECT_FALSE(wnd.pm.SetTimer(b, 999, 60000));
  // Freeing a's record frees 17, and the next timer takes it instead of sharing another.
  wnd.pm.KillTimers(a);
  EXPECT_TRUE(wnd.pm.SetTimer(b, 999, 60000));
  EXPECT_EQ(TimerTarget(17), Target(b, 999));
  EXPECT_EQ(TimerTarget(18), Target(b, 0));
}

// Stopped records keep their ids only until the ids run out: then the oldest stopped one gives
// its id to a new pair, and its own pair gets a new record when it starts again.
TEST_F(LoopTest, StoppedTimersGiveTheirIdsUpWhenEveryIdIsHeld) {
  for (UINT id = 0; id < 300; ++id) {
    ASSERT_TRUE(wnd.pm.SetTimer(a, id, 60000)) << id;
    ASSERT_TRUE(wnd.pm.KillTimer(a, id)) << id;
  }
  ASSERT_TRUE(wnd.pm.SetTimer(b, 7, 60000));
  // The restart of a pair whose record was given up works like a first start.
  EXPECT_TRUE(wnd.pm.SetTimer(a, 0, 60000));
  int reached = 0;
  for (UINT window_id = 0; window_id < 255; ++window_id) {
    const Target target = TimerTarget(window_id);
    if (target == Target(a, 0) || target == Target(b, 7)) ++reached;
  }
  EXPECT_EQ(reached, 2);
  // With 255 live timers the ids are gone.
  for (UINT id = 1; id < 254; ++id) ASSERT_TRUE(wnd.pm.SetTimer(b, 1000 + id, 60000)) << id;
  EXPECT_FALSE(wnd.pm.SetTimer(b, 5000, 60000));
}

TEST_F(LoopTest, ARealTimerReachesItsControl) {
  ASSERT_TRUE(wnd.pm.SetTimer(a, 42, 10));
  const DWORD until = GetTickCount() + pavoke::testing::ScaledMs(5000);
  while (TypesOf(a).empty() && GetTickCount() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    testing::PumpMessages();
  }
  ASSERT_FALSE(TypesOf(a).empty());
  EXPECT_EQ(g_events[0].type, kEventTimer);
  EXPECT_EQ(g_events[0].wparam, 42u);
}

// Records who heard which notification, in order.
std::vector<std::string> g_heard;

struct Listener : INotifyUI {
  explicit Listener(std::string n) : name(std::move(n)) {}
  void Notify(UiNotification& msg) override {
    std::string type;
    for (const char16_t* p = msg.sType.GetData(); *p != 0; ++p) type += static_cast<char>(*p);
    g_heard.push_back(name + ":" + type);
  }
  std::string name;
};

bool HeardByDelegate(void* p) {
  const auto* msg = static_cast<UiNotification*>(p);
  g_heard.push_back(msg->sType == u"click" ? "delegate:click" : "delegate:other");
  return false;  // declining does not stop the delivery
}

TEST_F(LoopTest, DelegatesThenSubtreeNotifiersThenNotifiers) {
  Listener notifier("notifier"), subtree("subtree"), elsewhere("elsewhere");
  wnd.pm.AddNotifier(&notifier);
  wnd.pm.SetSubtreeNotifier(root, &subtree);
  wnd.pm.SetSubtreeNotifier(b, &elsewhere);
  a->OnNotify += MakeDelegate(HeardByDelegate);
  g_heard.clear();
  wnd.pm.SendNotify(a, u"click");
  EXPECT_EQ(g_heard,
            (std::vector<std::string>{"delegate:click", "subtree:click", "notifier:click"}));
  // Focus changes reach every subtree notifier.
  g_heard.clear();
  wnd.pm.SendNotify(a, u"setfocus");
  EXPECT_EQ(g_heard.size(), 4u);
  EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), "elsewhere:setfocus"), g_heard.end());
  EXPECT_TRUE(wnd.pm.RemoveSubtreeNotifier(b));
  EXPECT_FALSE(wnd.pm.RemoveSubtreeNotifier(b));
}

TEST_F(LoopTest, QueuedNotificationsAreDeliveredAtTheStartAndEndOfMessageHandling) {
  Listener notifier("notifier");
  wnd.pm.AddNotifier(&notifier);
  struct Recorder : IMessageFilterUI {
    CPaintManagerUI* pm;
    CControlUI* sender;
    LRESULT MessageHandler(UINT msg, WPARAM, LPARAM, bool&) override {
      if (msg != WM_NULL) return 0;
      g_heard.push_back("filter");
      pm->SendNotify(sender, u"later", 0, 0, true);
      return 0;
    }
  } recorder;
  recorder.pm = &wnd.pm;
  recorder.sender = a;
  wnd.pm.AddMessageFilter(&recorder);
  g_heard.clear();
  wnd.pm.SendNotify(a, u"queued", 0, 0, true);
  EXPECT_TRUE(g_heard.empty());
  SendMessageW(wnd, WM_NULL, 0, 0);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"notifier:queued", "filter", "notifier:later"}));
  wnd.pm.RemoveMessageFilter(&recorder);
}

struct Accelerator : ITranslateAccelerator {
  LRESULT result = 1;
  int calls = 0;
  LRESULT TranslateAccelerator(MSG*) override {
    ++calls;
    return result;
  }
};

struct PreFilter : IMessageFilterUI {
  int calls = 0;
  LRESULT MessageHandler(UINT, WPARAM, LPARAM, bool& handled) override {
    ++calls;
    handled = true;
    return 0;
  }
};

TEST_F(LoopTest, AConsumingAcceleratorStopsDispatchAndChildMessagesReachTheAncestor) {
  HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, wnd, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  Accelerator accelerator;
  PreFilter filter;
  wnd.pm.AddTranslateAccelerator(&accelerator);
  wnd.pm.AddPreMessageFilter(&filter);
  MSG msg{child, WM_KEYDOWN, 'Q', 0, 0, {0, 0}};
  // The accelerator declines, the pre-message filter takes it.
  EXPECT_TRUE(CPaintManagerUI::TranslateMessage(&msg));
  EXPECT_EQ(accelerator.calls, 1);
  EXPECT_EQ(filter.calls, 1);
  // A consuming accelerator ends it before the filters.
  accelerator.result = 0;
  msg.hwnd = wnd;
  EXPECT_TRUE(CPaintManagerUI::TranslateMessage(&msg));
  EXPECT_EQ(filter.calls, 1);
  // Nobody consumes: the loop dispatches.
  wnd.pm.RemoveTranslateAccelerator(&accelerator);
  wnd.pm.RemovePreMessageFilter(&filter);
  EXPECT_FALSE(CPaintManagerUI::TranslateMessage(&msg));
  DestroyWindow(child);
}

}  // namespace
}  // namespace UiLib
