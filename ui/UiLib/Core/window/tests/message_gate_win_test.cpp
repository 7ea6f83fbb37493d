// The message gate within one process: another thread stands for any other sender (its sends
// and posts look the same to the window as another process's), this thread for the system.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/message_gate.h"
#include "ui/UiLib/Core/window/window_wnd.h"
#include "testing/wait.h"

namespace UiLib {
namespace {

constexpr UINT kOpenInner = WM_USER + 5;

class GateWnd : public CWindowWnd {
 public:
  const char16_t* GetWindowClassName() const override { return u"UiLibGateTestWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_CREATE) ++creates;
    if (msg == WM_CLOSE) ++closes;
    if (msg == kOpenInner) {
      // What the hub does on the input method's WM_COPYDATA: a window opens while another
      // thread's send is being handled.
      inner = std::make_unique<GateWnd>();
      inner->Create(nullptr, u"inner", WS_POPUP, 0, 0, 0, 10, 10);
      return 1;
    }
    return CWindowWnd::HandleMessage(msg, wparam, lparam);
  }
  void OnFinalMessage(HWND) override { ++final_messages; }
  int creates = 0;
  int closes = 0;
  int final_messages = 0;
  std::unique_ptr<GateWnd> inner;
};

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

DWORD WINAPI RunTask(void* p) {
  auto* f = static_cast<std::function<void()>*>(p);
  (*f)();
  delete f;
  return 0;
}

// Runs `work` on another thread while this one answers its sends.
void FromAnotherThread(std::function<void()> work) {
  auto* task = new std::function<void()>(std::move(work));
  HANDLE thread = CreateThread(nullptr, 0, &RunTask, task, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
  CloseHandle(thread);
  Pump();
}

bool g_timer_proc_called = false;
void CALLBACK StrayTimerProc(HWND, UINT, UINT_PTR, DWORD) { g_timer_proc_called = true; }
int g_proc_ticks = 0;
UINT_PTR g_proc_id = 0;
void CALLBACK EngineTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  ++g_proc_ticks;
  g_proc_id = id;
}

class MessageGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    hwnd_ = wnd_.Create(nullptr, u"gate", WS_POPUP, 0, 0, 0, 10, 10);
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  GateWnd wnd_;
  HWND hwnd_ = nullptr;
};

TEST_F(MessageGateTest, OnlyTheWindowsOwnCreationBindsAndBuilds) {
  EXPECT_EQ(CWindowWnd::FindWindowObject(hwnd_), &wnd_);
  EXPECT_EQ(wnd_.creates, 1);
  GateWnd stranger;
  CREATESTRUCTW create{};
  create.lpCreateParams = &stranger;
  // A later WM_NCCREATE, WM_CREATE or WM_NCDESTROY, from here or from elsewhere, changes nothing.
  for (UINT msg : {UINT{WM_NCCREATE}, UINT{WM_CREATE}}) {
    SendMessageW(hwnd_, msg, 0, reinterpret_cast<LPARAM>(&create));
    FromAnotherThread([&] { SendMessageW(hwnd_, msg, 0, reinterpret_cast<LPARAM>(&create)); });
  }
  FromAnotherThread([&] { SendMessageW(hwnd_, WM_NCDESTROY, 0, 0); });
  EXPECT_EQ(CWindowWnd::FindWindowObject(hwnd_), &wnd_);
  EXPECT_EQ(wnd_.GetHWND(), hwnd_);
  EXPECT_EQ(wnd_.creates, 1);
  EXPECT_EQ(wnd_.final_messages, 0);
  EXPECT_EQ(stranger.GetHWND(), nullptr);
  // The system's own destruction still unbinds once.
  DestroyWindow(hwnd_);
  EXPECT_EQ(wnd_.final_messages, 1);
  EXPECT_EQ(CWindowWnd::FindWindowObject(hwnd_), nullptr);
}

TEST_F(MessageGateTest, AWindowOpenedWhileAnotherThreadsSendIsHandledIsBuilt) {
  FromAnotherThread([&] { SendMessageW(hwnd_, kOpenInner, 0, 0); });
  ASSERT_NE(wnd_.inner, nullptr);
  HWND inner = wnd_.inner->GetHWND();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(CWindowWnd::FindWindowObject(inner), wnd_.inner.get());
  EXPECT_EQ(wnd_.inner->creates, 1);
  DestroyWindow(inner);
}

TEST_F(MessageGateTest, CloseComesOnlyFromThisThreadsSendOrOwnPost) {
  FromAnotherThread([&] {
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  });
  PostMessageW(hwnd_, WM_CLOSE, 0, 0);  // a post of no one's engine code
  Pump();
  EXPECT_EQ(wnd_.closes, 0);
  EXPECT_TRUE(IsWindow(hwnd_));
  wnd_.Close(3);
  Pump();
  EXPECT_EQ(wnd_.closes, 1);
  EXPECT_FALSE(IsWindow(hwnd_));
}

TEST_F(MessageGateTest, TimerCallsOnlyTheEnginesOwnProcedures) {
  g_timer_proc_called = false;
  FromAnotherThread([&] {
    PostMessageW(hwnd_, WM_TIMER, 1, reinterpret_cast<LPARAM>(&StrayTimerProc));
    PostMessageW(nullptr, WM_TIMER, 1, reinterpret_cast<LPARAM>(&StrayTimerProc));
  });
  PostMessageW(hwnd_, WM_TIMER, 1, reinterpret_cast<LPARAM>(&StrayTimerProc));
  Pump();
  EXPECT_FALSE(g_timer_proc_called);
  g_proc_ticks = 0;
  ASSERT_NE(SetProcTimer(hwnd_, 7, 10, &EngineTimerProc), 0u);
  const DWORD until = GetTickCount() + pavoke::testing::ScaledMs(5000);
  while (g_proc_ticks < 2 && GetTickCount() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  EXPECT_GE(g_proc_ticks, 2);
  EXPECT_EQ(g_proc_id, 7u);
  EXPECT_TRUE(KillProcTimer(hwnd_, 7));

  // The owner's id is not the system's: another's WM_TIMER with it reaches only the window.
  g_proc_ticks = 0;
  ASSERT_NE(SetProcTimer(hwnd_, 8, 600000, &EngineTimerProc), 0u);
  FromAnotherThread([&] {
    PostMessageW(hwnd_, WM_TIMER, 8, 0);
    PostMessageW(hwnd_, 0x0118 /* WM_SYSTIMER */, 8, 0);
  });
  Pump();
  EXPECT_EQ(g_proc_ticks, 0);
  EXPECT_TRUE(KillProcTimer(hwnd_, 8));
}

TEST_F(MessageGateTest, AQuitPostedToAWindowDoesNotEndTheLoop) {
  // Posted from another thread, which needs no answer: the queue holds it until the loop runs.
  auto* post = new std::function<void()>([this] { PostMessageW(hwnd_, WM_QUIT, 0, 0); });
  HANDLE thread = CreateThread(nullptr, 0, &RunTask, post, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  PostMessageW(hwnd_, WM_USER + 9, 0, 0);
  MSG msg{};
  ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL));
  ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
  // Without a window it is the thread's quit, as PostQuitMessage makes it.
  PostQuitMessage(4);
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 4u);
}

// The first entry that covers a message holds: every entry must hold for some message at some
// window, and entries that cover one message at one kind of window must agree on its gate, or
// the table's order would decide silently.
TEST(MessageGateTable, EveryEntryNamesWhyHoldsSomewhereAndOverlapsAgree) {
  const std::span<const GatedMessage> table = GatedMessages();
  std::vector<bool> holds(table.size(), false);
  for (const GatedMessage& entry : table) {
    EXPECT_LE(entry.first, entry.last);
    EXPECT_NE(std::string(entry.why), "");
  }
  for (GateWindowKind kind : {GateWindowKind::kEngine, GateWindowKind::kSystemControl}) {
    for (UINT msg = 0; msg <= 0xFFFF; ++msg) {
      const GatedMessage* first = FindGatedMessage(msg, kind);
      if (first == nullptr) continue;
      holds[first - table.data()] = true;
      for (const GatedMessage& entry : table) {
        if (msg < entry.first || msg > entry.last) continue;
        if (entry.system_controls_only && kind != GateWindowKind::kSystemControl) continue;
        EXPECT_EQ(entry.gate, first->gate) << "message 0x" << std::hex << msg << ": \""
                                           << first->why << "\" and \"" << entry.why << "\"";
      }
    }
  }
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(holds[i]) << "never holds: \"" << table[i].why << "\"";
  }
  // What the gate keeps at every window, and what only at the hosted controls.
  EXPECT_EQ(FindGatedMessage(WM_NCCREATE, GateWindowKind::kEngine)->gate, MessageGate::kCreation);
  EXPECT_EQ(FindGatedMessage(WM_COPYDATA, GateWindowKind::kEngine)->gate, MessageGate::kMarshalled);
  EXPECT_EQ(FindGatedMessage(WM_USER + 50, GateWindowKind::kEngine), nullptr);  // the app's own
  EXPECT_EQ(FindGatedMessage(WM_USER + 50, GateWindowKind::kSystemControl)->gate,
            MessageGate::kThreadPointer);
  EXPECT_EQ(FindGatedMessage(WM_APP + 1, GateWindowKind::kSystemControl), nullptr);
  EXPECT_EQ(FindGatedMessage(WM_MOUSEMOVE, GateWindowKind::kSystemControl), nullptr);
}

}  // namespace
}  // namespace UiLib
