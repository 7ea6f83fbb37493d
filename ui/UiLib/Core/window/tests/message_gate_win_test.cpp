// The message gate within one process: another thread stands for any other sender (its sends
// and posts look the same to the window as another process's), this thread for the system.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/base_shadow_window.h"
#include "ui/UiLib/Core/window/message_gate.h"
#include "ui/UiLib/Core/window/window_wnd.h"
#include "testing/wait.h"

namespace UiLib {
namespace {

constexpr UINT kOpenInner = WM_USER + 5;
constexpr UINT_PTR kPlainTimer = 1;

class GateWnd : public CWindowWnd {
 public:
  const char16_t* GetWindowClassName() const override { return u"UiLibGateTestWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_CREATE) ++creates;
    if (msg == WM_CLOSE) ++closes;
    if (msg == WM_TIMER) {
      ++timer_messages;
      if (wparam == kPlainTimer) ++plain_ticks;
      return 0;
    }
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
  int timer_messages = 0;
  int plain_ticks = 0;
  std::unique_ptr<GateWnd> inner;
};

// The engine's own loop pass: a message the gate drops never reaches DispatchMessage.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CPaintManagerUI::TranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Pumps until `done` or a generous deadline; false at the deadline.
bool PumpUntil(const std::function<bool()>& done) {
  const DWORD until = GetTickCount() + pavoke::testing::ScaledMs(10000);
  while (!done()) {
    if (GetTickCount() > until) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  return true;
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

// Under Wine every wineserver request is one write to the server's pipe, and nothing else a
// message between windows of one thread writes: this thread's write calls count its requests.
uint64_t ServerRequestsSoFar() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  ADD_FAILURE() << "no write count in /proc/thread-self/io";
  return 0;
}

bool g_timer_proc_called = false;
void CALLBACK StrayTimerProc(HWND, UINT, UINT_PTR, DWORD) { g_timer_proc_called = true; }
int g_proc_ticks = 0;
UINT_PTR g_proc_id = 0;
HWND g_proc_window = nullptr;
void CALLBACK EngineTimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  ++g_proc_ticks;
  g_proc_id = id;
  g_proc_window = hwnd;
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
  // Once that send is over, this thread's own sends are its own again.
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  wnd_.inner.reset();
  SendMessageW(hwnd_, kOpenInner, 0, 0);
  ASSERT_NE(wnd_.inner, nullptr);
  EXPECT_EQ(wnd_.inner->creates, 1);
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
  const DWORD this_thread = GetCurrentThreadId();
  FromAnotherThread([&] {
    PostThreadMessageW(this_thread, WM_TIMER, 1, reinterpret_cast<LPARAM>(&StrayTimerProc));
    PostMessageW(hwnd_, WM_TIMER, 1, reinterpret_cast<LPARAM>(&StrayTimerProc));
    PostMessageW(hwnd_, 0x0118 /* WM_SYSTIMER */, 1, reinterpret_cast<LPARAM>(&StrayTimerProc));
    SendMessageW(hwnd_, WM_TIMER, 1, reinterpret_cast<LPARAM>(&StrayTimerProc));
  });
  PostMessageW(hwnd_, WM_TIMER, 1, reinterpret_cast<LPARAM>(&StrayTimerProc));
  Pump();
  EXPECT_FALSE(g_timer_proc_called);
  g_proc_ticks = 0;
  ASSERT_NE(SetProcTimer(hwnd_, 7, 10, &EngineTimerProc), 0u);
  EXPECT_TRUE(PumpUntil([] { return g_proc_ticks >= 2; }));
  EXPECT_EQ(g_proc_id, 7u);
  EXPECT_EQ(g_proc_window, hwnd_);
  EXPECT_TRUE(KillProcTimer(hwnd_, 7));

  // The owner's id is not the system's: another's WM_TIMER with it reaches no one.
  g_proc_ticks = 0;
  ASSERT_NE(SetProcTimer(hwnd_, 8, 600000, &EngineTimerProc), 0u);
  FromAnotherThread([&] {
    PostMessageW(hwnd_, WM_TIMER, 8, 0);
    PostMessageW(hwnd_, 0x0118 /* WM_SYSTIMER */, 8, 0);
  });
  Pump();
  EXPECT_EQ(g_proc_ticks, 0);
  EXPECT_EQ(wnd_.timer_messages, 0);
  EXPECT_TRUE(KillProcTimer(hwnd_, 8));

  // A thread timer: its id is drawn too, and its procedure sees no window.
  g_proc_ticks = 0;
  const UINT_PTR thread_timer = SetProcTimer(nullptr, 0, 10, &EngineTimerProc);
  ASSERT_NE(thread_timer, 0u);
  EXPECT_TRUE(PumpUntil([] { return g_proc_ticks >= 2; }));
  EXPECT_EQ(g_proc_id, thread_timer);
  EXPECT_EQ(g_proc_window, nullptr);
  EXPECT_TRUE(KillProcTimer(nullptr, thread_timer));
  EXPECT_FALSE(KillProcTimer(nullptr, thread_timer));
}

TEST_F(MessageGateTest, AForeignPlainTimerChangesNothingAndTheEnginesOwnTicks) {
  // The engine's ids are small numbers anyone could name.
  ASSERT_NE(SetEngineTimer(hwnd_, kPlainTimer, 600000), 0u);
  FromAnotherThread([&] {
    for (UINT_PTR id : {UINT_PTR{0}, kPlainTimer, UINT_PTR{0x1000}, UINT_PTR{1112}}) {
      PostMessageW(hwnd_, WM_TIMER, id, 0);
      SendMessageW(hwnd_, WM_TIMER, id, 0);
    }
  });
  PostMessageW(hwnd_, WM_TIMER, kPlainTimer, 0);  // this thread's own forgery alike
  Pump();
  EXPECT_EQ(wnd_.timer_messages, 0);
  // The system's WM_TIMER of the engine's timer reaches the window with the engine's id.
  ASSERT_NE(SetEngineTimer(hwnd_, kPlainTimer, 10), 0u);
  EXPECT_TRUE(PumpUntil([&] { return wnd_.plain_ticks >= 2; }));
  EXPECT_EQ(wnd_.timer_messages, wnd_.plain_ticks);
  EXPECT_TRUE(KillEngineTimer(hwnd_, kPlainTimer));
  EXPECT_FALSE(KillEngineTimer(hwnd_, kPlainTimer));
  // An id of 0 is an id like any other: the answer is still non-zero.
  EXPECT_NE(SetEngineTimer(hwnd_, 0, 600000), 0u);
  EXPECT_TRUE(KillEngineTimer(hwnd_, 0));
}

// Windows the engine does not own keep their timers: a plain SetTimer with a procedure on such a
// window fires on a thread with engine windows, through the engine's loop.
int g_plain_proc_ticks = 0;
void CALLBACK PlainTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_plain_proc_ticks; }

TEST_F(MessageGateTest, APlainTimerWithAProcedureFiresOnAnEngineThread) {
  HWND plain = CreateWindowExW(0, u"STATIC", u"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  g_plain_proc_ticks = 0;
  ASSERT_NE(SetTimer(plain, 5, 10, &PlainTimerProc), 0u);
  EXPECT_TRUE(PumpUntil([] { return g_plain_proc_ticks >= 3; }));
  KillTimer(plain, 5);
  DestroyWindow(plain);
}

// The system's modal loops (a message box here) dispatch what they retrieve themselves.
BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
  char16_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  if (std::u16string(name) != u"#32770") return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

TEST_F(MessageGateTest, ASystemModalLoopDropsWhatTheEnginesLoopDrops) {
  g_timer_proc_called = false;
  const DWORD this_thread = GetCurrentThreadId();
  HWND target = hwnd_;
  std::atomic<bool> box_seen{false};
  auto* forge = new std::function<void()>([this_thread, target, &box_seen] {
    HWND box = nullptr;
    const bool shown = pavoke::testing::WaitFor("the message box", std::chrono::seconds(10), [&] {
      EnumThreadWindows(this_thread, &FindBox, reinterpret_cast<LPARAM>(&box));
      return box != nullptr;
    });
    if (!shown) {
      // The box is not there to close: a quit ends whatever loop this thread runs instead.
      PostThreadMessageW(this_thread, WM_QUIT, 0, 0);
      return;
    }
    box_seen = true;
    PostMessageW(target, WM_TIMER, 1, reinterpret_cast<LPARAM>(&StrayTimerProc));
    PostMessageW(target, WM_CLOSE, 0, 0);
    // Queued after the forgeries: the box's loop has retrieved them when it takes this.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  HANDLE thread = CreateThread(nullptr, 0, &RunTask, forge, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, u"gate", u"gate test box", MB_OK), IDOK);
  // Its last act ended the box; it uses this frame, so it is awaited to its end.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  ASSERT_TRUE(box_seen) << "the message box never showed";
  EXPECT_FALSE(g_timer_proc_called);
  EXPECT_EQ(wnd_.closes, 0);
  EXPECT_TRUE(IsWindow(hwnd_));
}

TEST_F(MessageGateTest, AQuitPostedToAWindowDoesNotEndTheLoop) {
  // Posted from another thread, which needs no answer: the queue holds it until the loop runs.
  auto* post = new std::function<void()>([this] { PostMessageW(hwnd_, WM_QUIT, 0, 0); });
  HANDLE thread = CreateThread(nullptr, 0, &RunTask, post, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, pavoke::testing::ScaledMs(10000)), WAIT_OBJECT_0);
  CloseHandle(thread);
  PostMessageW(hwnd_, WM_USER + 9, 0, 0);
  MSG msg{};
  ASSERT_GT(GetGatedMessage(&msg), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
  // Without a window it is the thread's quit, as PostQuitMessage makes it.
  PostQuitMessage(4);
  EXPECT_EQ(GetGatedMessage(&msg), 0);
  EXPECT_EQ(msg.wParam, 4u);
}

// The commands another process may give, and the windows that take them.
struct ShellWindow {
  const char* name;
  DWORD style;
  DWORD ex_style;
  bool takes_shell_commands;
};

TEST(MessageGateShell, OutsideSystemCommandsReachOnlyTheUsersWindowsAndNeverHoldTheThread) {
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  const ShellWindow windows[] = {
      {"a window the user sees (the settings, the about window)", WS_MINIMIZEBOX, 0, true},
      {"a dialog with a system menu", WS_OVERLAPPEDWINDOW, 0, true},
      {"the hub", 0, WS_EX_NOACTIVATE, false},
      {"the slider's bubble", WS_POPUP, WS_EX_TOPMOST, false},
      {"the combo's drop-down", WS_POPUP, WS_EX_TOOLWINDOW, false},
      {"a menu window", WS_MINIMIZEBOX, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, false},
  };
  for (const ShellWindow& kind : windows) {
    for (UINT command : {UINT{SC_MOVE}, UINT{SC_SIZE}, UINT{SC_MOVE | 2}, UINT{SC_SIZE | 8},
                         UINT{SC_MAXIMIZE}, UINT{SC_KEYMENU}, UINT{SC_MOUSEMENU}, UINT{SC_CLOSE},
                         UINT{SC_MINIMIZE}, UINT{SC_RESTORE}}) {
      SCOPED_TRACE(std::string(kind.name) + ", command " + std::to_string(command));
      GateWnd window;
      HWND hwnd = window.Create(nullptr, u"shell", kind.style, kind.ex_style, 0, 0, 120, 80);
      ASSERT_NE(hwnd, nullptr);
      // Any process can show a window.
      ShowWindow(hwnd, SW_SHOWNOACTIVATE);
      if (command == SC_RESTORE) ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
      bool held = false;
      FromAnotherThread([&] {
        DWORD_PTR answer = 0;
        // A loop that holds the thread waits for input and never answers: the deadline only
        // tells it from a slow answer, so it is wide and stretched by the scale.
        if (SendMessageTimeoutW(hwnd, WM_SYSCOMMAND, command, 0, SMTO_NORMAL,
                                pavoke::testing::ScaledMs(20000), &answer) == 0) {
          // A modal move or size loop holds the thread: an Escape in its queue ends it.
          held = true;
          PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        PostMessageW(hwnd, WM_SYSCOMMAND, command, 0);
      });
      // One hold is enough to know, and each costs the whole deadline.
      ASSERT_FALSE(held) << "the send held the window's thread";
      const bool taken = kind.takes_shell_commands &&
                         (command == SC_CLOSE || command == SC_MINIMIZE || command == SC_RESTORE);
      if (command == SC_CLOSE) {
        EXPECT_EQ(IsWindow(hwnd) == FALSE, taken);
      } else if (command == SC_MINIMIZE) {
        EXPECT_EQ(IsIconic(hwnd) != FALSE, taken);
      } else if (command == SC_RESTORE) {
        EXPECT_EQ(IsIconic(hwnd) == FALSE, taken);
      }
      EXPECT_FALSE(IsZoomed(hwnd));
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
  }
}

TEST(MessageGateShell, TheEnginesOwnHelperWindowsTakeNoOutsideClose) {
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  // The plain shadow under a shadowed window, made as the engine makes it.
  auto* shadow = new CBaseShadowWindowWnd;
  HWND hwnd = shadow->CWindowWnd::Create(nullptr, u"", WS_POPUP | WS_VISIBLE,
                                         WS_EX_NOACTIVATE | WS_EX_LAYERED, 0, 0, 60, 40);
  if (hwnd == nullptr) delete shadow;
  ASSERT_NE(hwnd, nullptr);
  FromAnotherThread([&] {
    for (UINT command : {UINT{SC_CLOSE}, UINT{SC_MINIMIZE}}) {
      SendMessageW(hwnd, WM_SYSCOMMAND, command, 0);
      PostMessageW(hwnd, WM_SYSCOMMAND, command, 0);
    }
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(IsIconic(hwnd));
  DestroyWindow(hwnd);  // it deletes itself
}

TEST_F(MessageGateTest, TextFromOutsideIsBounded) {
  auto text_of = [](size_t units) { return std::u16string(units, u'x'); };
  const std::u16string longest = text_of(kMaxOutsideTextUnits);
  const std::u16string past = text_of(kMaxOutsideTextUnits + 1);
  LRESULT answers[2] = {-1, -1};
  FromAnotherThread([&] {
    answers[0] = SendMessageW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longest.c_str()));
    answers[1] = SendMessageW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(past.c_str()));
  });
  EXPECT_EQ(answers[0], TRUE);
  EXPECT_EQ(answers[1], FALSE) << "the cut is told to the sender";
  EXPECT_EQ(GetWindowTextLengthW(hwnd_), static_cast<int>(kMaxOutsideTextUnits));
  // This thread's own text is its own business.
  EXPECT_EQ(SendMessageW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(past.c_str())), TRUE);
  EXPECT_EQ(GetWindowTextLengthW(hwnd_), static_cast<int>(past.size()));
}

class PlainWindow {
 public:
  PlainWindow() {
    hwnd = CreateWindowExW(0, u"STATIC", u"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
  }
  ~PlainWindow() { DestroyWindow(hwnd); }
  HWND hwnd;
};

// What `work` costs in wineserver requests on a thread that never made an engine window.
uint64_t RequestsOnAPlainThread(const std::function<void(HWND)>& work) {
  uint64_t requests = 0;
  auto* task = new std::function<void()>([&] {
    PlainWindow plain;
    work(plain.hwnd);  // once, so that what the first message sets up stays out
    const uint64_t before = ServerRequestsSoFar();
    work(plain.hwnd);
    requests = ServerRequestsSoFar() - before;
  });
  HANDLE thread = CreateThread(nullptr, 0, &RunTask, task, 0, nullptr);
  EXPECT_NE(thread, nullptr);
  if (thread == nullptr) {
    delete task;
    return 0;
  }
  // The thread counts into this frame: it is awaited to its end, however long that takes.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return requests;
}

constexpr int kCostMessages = 1000;

TEST_F(MessageGateTest, SameThreadSendsToAnEngineWindowMakeNoServerRequest) {
  // The counter counts: a post is a request.
  uint64_t before = ServerRequestsSoFar();
  for (int i = 0; i < 10; ++i) PostMessageW(hwnd_, WM_USER + 1, 0, 0);
  EXPECT_GE(ServerRequestsSoFar() - before, 10u);
  Pump();
  // Messages the gate lets through and messages it checks.
  for (UINT msg : {UINT{WM_USER + 1}, UINT{WM_NULL}, UINT{WM_GETDLGCODE}, UINT{WM_SETREDRAW},
                   UINT{WM_NOTIFY}, UINT{kShadowPaintRequest}}) {
    SendMessageW(hwnd_, msg, TRUE, 0);
    before = ServerRequestsSoFar();
    for (int i = 0; i < kCostMessages; ++i) SendMessageW(hwnd_, msg, TRUE, 0);
    EXPECT_EQ(ServerRequestsSoFar() - before, 0u) << "message 0x" << std::hex << msg;
  }
}

TEST_F(MessageGateTest, APostedMessageCostsNoMoreThanOnAPlainWindow) {
  auto post_and_handle = [](HWND hwnd) {
    for (int i = 0; i < kCostMessages; ++i) {
      PostMessageW(hwnd, WM_USER + 1, 0, 0);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (CPaintManagerUI::TranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  };
  const uint64_t plain = RequestsOnAPlainThread(post_and_handle);
  post_and_handle(hwnd_);
  const uint64_t before = ServerRequestsSoFar();
  post_and_handle(hwnd_);
  const uint64_t engine = ServerRequestsSoFar() - before;
  EXPECT_LE(engine, plain) << "engine window " << engine << ", plain window " << plain;
  EXPECT_GT(plain, 0u);
}

TEST(MessageGateTable, EntriesAreOrderedWithoutOverlapAndEachNamesWhy) {
  const auto entries = GatedMessages();
  ASSERT_FALSE(entries.empty());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(entries[i].first, entries[i].last);
    EXPECT_NE(std::string(entries[i].why), "");
    if (i > 0) EXPECT_LT(entries[i - 1].last, entries[i].first) << "ordered, no overlap";
  }
  // What the gate keeps at every window, and what only at the hosted controls.
  EXPECT_EQ(FindGatedMessage(WM_NCCREATE, GateWindowKind::kEngine)->gate, MessageGate::kCreation);
  EXPECT_EQ(FindGatedMessage(WM_COPYDATA, GateWindowKind::kEngine)->gate, MessageGate::kMarshalled);
  EXPECT_EQ(FindGatedMessage(WM_SETTEXT, GateWindowKind::kEngine)->gate, MessageGate::kText);
  EXPECT_EQ(FindGatedMessage(kShadowPaintRequest, GateWindowKind::kEngine)->gate,
            MessageGate::kThreadPointer);
  EXPECT_EQ(FindGatedMessage(kReflectBase + WM_NOTIFY, GateWindowKind::kEngine)->gate,
            MessageGate::kThreadPointer);
  EXPECT_EQ(FindGatedMessage(WM_USER + 50, GateWindowKind::kEngine), nullptr);  // the app's own
  EXPECT_EQ(FindGatedMessage(WM_USER + 50, GateWindowKind::kSystemControl)->gate,
            MessageGate::kThreadPointer);
  EXPECT_EQ(FindGatedMessage(WM_APP - 1, GateWindowKind::kSystemControl)->gate,
            MessageGate::kThreadPointer);
  EXPECT_EQ(FindGatedMessage(WM_APP + 1, GateWindowKind::kSystemControl), nullptr);
  EXPECT_EQ(FindGatedMessage(WM_MOUSEMOVE, GateWindowKind::kSystemControl), nullptr);
}

}  // namespace
}  // namespace UiLib
