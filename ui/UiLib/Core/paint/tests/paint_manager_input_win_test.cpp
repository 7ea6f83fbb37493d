/*
 * Drives the paint manager with real window messages and checks which events reach the controls
 * and in what order. The probes record what they receive in g_events, which a test clears just
 * before the step it checks and then reads directly or for one control through TypesOf. Key states
 * and touch functions come from the tests, and the fixture resets both so that nothing carries
 * over. The DPI and pointer tests add a second thread, because the manager reads pointer
 * parameters only from messages its own thread sent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/UiLib/Core/testing/paint_manager_test_support.h"

namespace UiLib {
namespace {

using testing::g_events;
using testing::HostWnd;
using testing::Probe;
using testing::TypesOf;

// A 200 x 100 window whose tree is two 50-pixel probes side by side, laid out by a paint.
class InputTest : public ::testing::Test {
 protected:
  // The order matters: the tree is attached to an existing window, the paint then gives the
  // controls their rectangles, and only after that can a mouse position find a probe.
  void SetUp() override {
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    testing::SetKeys({});
    ASSERT_NE(wnd.Create(nullptr, u"input", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100), nullptr);
    root = new CHorizontalLayoutUI();
    a = new Probe(1);
    b = new Probe(1);
    root->Add(a);
    root->Add(b);
    wnd.pm.AttachDialog(root);
    testing::PaintNow(wnd);
    // The first paint also sets the focus, and the events from that must not show up in a test.
    g_events.clear();
  }
  // The override is process-wide and may point at a test's local table, so it is taken out after
  // each test.
  void TearDown() override { CPaintManagerUI::SetTouchInputApi(nullptr); }
  LRESULT Send(UINT msg, WPARAM wparam, LPARAM lparam) {
    return SendMessageW(wnd, msg, wparam, lparam);
  }

  HostWnd wnd;
  // After AttachDialog the tree belongs to the manager; these pointers own nothing.
  CHorizontalLayoutUI* root = nullptr;
  Probe* a = nullptr;
  Probe* b = nullptr;
};

TEST_F(InputTest, MovingBetweenControlsSendsLeaveEnterMove) {
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  // The first move put the hover on a, so from here only the crossing to b is recorded.
  g_events.clear();
  // x = 60 lies in b, which covers 50 to 99.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(60, 10));
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[0].control, a);
  EXPECT_EQ(g_events[0].type, kEventMouseLeave);
  EXPECT_EQ(g_events[1].control, b);
  EXPECT_EQ(g_events[1].type, kEventMouseEnter);
  EXPECT_EQ(g_events[2].control, b);
  EXPECT_EQ(g_events[2].type, kEventMouseMove);
  EXPECT_EQ(wnd.pm.GetHoverControl(), b);
}

// A window disabled under a modal window keeps no control lit: the one under the mouse hears
// that the mouse left.
TEST_F(InputTest, ADisabledWindowLetsItsHoverGo) {
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(60, 10));
  ASSERT_EQ(wnd.pm.GetHoverControl(), b);
  g_events.clear();
  // EnableWindow sends WM_ENABLE before it returns, so the result can be checked without pumping
  // messages.
  EnableWindow(wnd, FALSE);
  EXPECT_EQ(wnd.pm.GetHoverControl(), nullptr);
  EXPECT_EQ(TypesOf(b), (std::vector<int>{kEventMouseLeave}));
  EnableWindow(wnd, TRUE);
  // The list was not cleared, so one entry means that enabling the window again sent b nothing
  // more.
  EXPECT_EQ(TypesOf(b), (std::vector<int>{kEventMouseLeave}));
}

TEST_F(InputTest, WithTheButtonHeldTheMoveGoesToTheCapturingControl) {
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(wnd.pm.GetClickControl(), a);
  EXPECT_TRUE(wnd.pm.IsCaptured());
  g_events.clear();
  // The hover still follows the mouse from a to b, but the move itself goes to a, which holds the
  // capture.
  Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 10));
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[0].type, kEventMouseLeave);
  EXPECT_EQ(g_events[1].type, kEventMouseEnter);
  EXPECT_EQ(g_events[2].control, a);
  EXPECT_EQ(g_events[2].type, kEventMouseMove);
  // The release happens over b and still goes to a, the control that was pressed.
  Send(WM_LBUTTONUP, 0, MAKELPARAM(60, 10));
  EXPECT_EQ(TypesOf(a).back(), kEventButtonUp);
  EXPECT_FALSE(wnd.pm.IsCaptured());
  EXPECT_EQ(wnd.pm.GetClickControl(), nullptr);
}

TEST_F(InputTest, TheContextMenuKeyGoesToTheFocusAtMinusOne) {
  wnd.pm.SetFocus(b);
  g_events.clear();
  // Windows sends -1 as the position when the menu is asked for by keyboard. No control lies at
  // that point, so the manager has to use the focus.
  Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd.GetHWND()), -1);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].control, b);
  EXPECT_EQ(g_events[0].type, kEventContextMenu);
  EXPECT_EQ(g_events[0].pt.x, -1);
  EXPECT_EQ(g_events[0].pt.y, -1);
  EXPECT_EQ(g_events[0].lparam, reinterpret_cast<LPARAM>(b));
}

TEST_F(InputTest, CloseSendsLeaveAndButtonUpBeforeFocusIsDropped) {
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  ASSERT_EQ(wnd.pm.GetFocus(), a);
  g_events.clear();
  // The button is still down here, so closing has to end the hover, the press and the focus, in
  // that order.
  Send(WM_CLOSE, 0, 0);
  EXPECT_EQ(TypesOf(a), (std::vector<int>{kEventMouseLeave, kEventButtonUp, kEventKillFocus}));
  EXPECT_EQ(wnd.pm.GetFocus(), nullptr);
}

TEST_F(InputTest, AFilterThatHandlesAKeyKeepsItFromTheFocus) {
  struct KeyEater : IMessageFilterUI {
    LRESULT MessageHandler(UINT msg, WPARAM, LPARAM, bool& handled) override {
      handled = msg == WM_KEYDOWN;
      // The 5 is there to be recognised: SendMessage must return the filter's own result for a
      // handled key.
      return 5;
    }
  } eater;
  wnd.pm.SetFocus(a);
  wnd.pm.AddMessageFilter(&eater);
  g_events.clear();
  EXPECT_EQ(Send(WM_KEYDOWN, 'A', 0), 5);
  EXPECT_TRUE(g_events.empty());
  wnd.pm.RemoveMessageFilter(&eater);
  // The same key now arrives, which shows that the filter was what kept it away before.
  Send(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(TypesOf(a), (std::vector<int>{kEventKeyDown}));
}

TEST_F(InputTest, AWheelStepTowardTheUserSetsBitZero) {
  POINT screen{10, 10};
  // Wheel messages carry screen coordinates, unlike the mouse moves above.
  ClientToScreen(wnd, &screen);
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
       MAKELPARAM(screen.x, screen.y));
  ASSERT_FALSE(g_events.empty());
  EXPECT_EQ(g_events[0].type, kEventScrollWheel);
  // A step of -120 is 65416 as an unsigned word. That stays in the high half, and bit 0 is added
  // because the step is negative.
  EXPECT_EQ(g_events[0].wparam & 1, 1u);
  EXPECT_EQ(g_events[0].wparam >> 16, static_cast<WORD>(-WHEEL_DELTA));
}

TEST_F(InputTest, DpiChangeToTheCurrentScaleChangesNothing) {
  wnd.pm.InitScale();
  // Turns the scale back into a DPI, so the test works on any screen: a scale of 1.5 gives 144,
  // and twice that must give 3.0.
  const int dpi = static_cast<int>(wnd.pm.GetWindowScale() * 96);
  RECT rc{0, 0, 400, 400};
  EXPECT_FALSE(wnd.pm.OnDpiChanged(dpi, &rc));
  EXPECT_TRUE(wnd.pm.OnDpiChanged(dpi * 2, &rc));
  EXPECT_FLOAT_EQ(wnd.pm.GetWindowScale(), 2.0f * dpi / 96);
}

// A window of this thread that, asked by another thread, sends the paint window a DPI change
// of its own (a nested send, which InSendMessageEx reads as the other thread's).
constexpr UINT kRelayDpi = WM_USER + 40;
class DpiRelay : public CWindowWnd {
 public:
  const char16_t* GetWindowClassName() const override { return u"UiLibDpiRelay"; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg != kRelayDpi) return CWindowWnd::HandleMessage(msg, wparam, lparam);
    RECT suggested{0, 0, 400, 200};
    // One DPI goes into both halves, as in the system's own message. SendMessage returns only
    // after the message is handled, so the local rectangle lives long enough.
    return SendMessageW(target, WM_DPICHANGED, MAKEWPARAM(wparam, wparam),
                        reinterpret_cast<LPARAM>(&suggested));
  }
  HWND target = nullptr;
};

struct RelayAsk {
  HWND relay;
  WPARAM dpi;
};

DWORD WINAPI AskRelay(void* param) {
  auto* ask = static_cast<RelayAsk*>(param);
  SendMessageW(ask->relay, kRelayDpi, ask->dpi, 0);
  return 0;
}

// The worker's send is being answered by this thread when the relay sends the DPI change. The
// manager has to see that the inner sender is its own thread and read the rectangle.
TEST_F(InputTest, ADpiChangeThisThreadSendsInsideAnotherThreadsSendRescales) {
  wnd.pm.InitScale();
  const int dpi = static_cast<int>(wnd.pm.GetWindowScale() * 96);
  DpiRelay relay;
  relay.target = wnd;
  ASSERT_NE(relay.Create(nullptr, u"relay", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  RelayAsk ask{relay.GetHWND(), static_cast<WPARAM>(dpi * 2)};
  HANDLE thread = CreateThread(nullptr, 0, &AskRelay, &ask, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // The thread reads `ask` and the relay: it is awaited to its end, answering its sends.
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    testing::PumpMessages();
  }
  CloseHandle(thread);
  EXPECT_FLOAT_EQ(wnd.pm.GetWindowScale(), 2.0f * dpi / 96);
  RECT rc{};
  GetWindowRect(wnd, &rc);
  // 400 is the width the relay suggested, so the rectangle was really read and applied.
  EXPECT_EQ(rc.right - rc.left, 400);
  DestroyWindow(relay.GetHWND());
}

// A child window that counts the notifications reflected back to it.
int g_reflected = 0;
// A reflected notification comes back as its own number plus 8192; for WM_NOTIFY, which is 78,
// that is 8270.
LRESULT CALLBACK ReflectProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == 8192 + WM_NOTIFY) ++g_reflected;
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Lives on the test thread's stack, so the test has to wait for the worker before the next one is
// built.
struct ForeignSend {
  HWND window;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

DWORD WINAPI SendFromAnotherThread(void* param) {
  const auto* send = static_cast<const ForeignSend*>(param);
  SendMessageW(send->window, send->msg, send->wparam, send->lparam);
  return 0;
}

// Pointer parameters are read only when this thread sent them: anyone may post these messages
// with any number, and another thread's pointers are not this one's to read.
TEST_F(InputTest, PointerMessagesNotSentByThisThreadAreIgnored) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = ReflectProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = u"UiLibReflectProbe";
  RegisterClassW(&cls);
  HWND child = CreateWindowExW(0, u"UiLibReflectProbe", u"", WS_CHILD, 0, 0, 10, 10, wnd, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  wnd.pm.InitScale();
  const float scale = wnd.pm.GetWindowScale();
  // A page that was allocated and freed gives an address known to have been valid and now
  // unmapped.
  void* gone = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(gone, nullptr);
  VirtualFree(gone, 0, MEM_RELEASE);
  // A tiny number, the start of the freed page, and an address 6 bytes before its end, where a
  // structure would run over into the next page.
  const LPARAM bad[] = {0x10, reinterpret_cast<LPARAM>(gone),
                        reinterpret_cast<LPARAM>(gone) + 4090};
  g_reflected = 0;
  for (LPARAM lparam : bad) {
    ASSERT_TRUE(PostMessageW(wnd, WM_NOTIFY, 0, lparam));
    // 97 differs from the usual 96, so a message that was handled by mistake would show in the
    // scale.
    ASSERT_TRUE(PostMessageW(wnd, WM_DPICHANGED, MAKEWPARAM(97, 97), lparam));
  }
  // A readable notification naming a window of no one here reflects nowhere.
  NMHDR stray{reinterpret_cast<HWND>(0x10), 0, 0};
  ASSERT_TRUE(PostMessageW(wnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&stray)));
  // The posted messages are handled here, so stray has to stay alive until the pump is done.
  testing::PumpMessages();
  EXPECT_TRUE(IsWindow(wnd));
  EXPECT_EQ(wnd.pm.GetWindowScale(), scale);

  // Another thread's send with pointers of this process is ignored as well.
  RECT rc{0, 0, 300, 200};
  NMHDR header{child, 0, 0};
  // Either message would leave a trace if it were handled: 192 DPI would make the scale 2.0, and
  // the header names a real child that counts reflections.
  for (ForeignSend send :
       {ForeignSend{wnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&rc)},
        ForeignSend{wnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)}}) {
    HANDLE thread = CreateThread(nullptr, 0, SendFromAnotherThread, &send, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The worker's send returns only when this thread has answered it, so a wait that did not pump
    // messages would block both threads.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) != WAIT_OBJECT_0) {
      testing::PumpMessages();
    }
    CloseHandle(thread);
  }
  EXPECT_EQ(wnd.pm.GetWindowScale(), scale);
  EXPECT_EQ(g_reflected, 0);

  // This thread's own sends are handled.
  SendMessageW(wnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(g_reflected, 1);
  SendMessageW(wnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&rc));
  EXPECT_FLOAT_EQ(wnd.pm.GetWindowScale(), 2.0f);
  DestroyWindow(child);
}

TEST(PaintManagerTouchIds, TenAreHeldAndLaterIdsMoveDown) {
  CPaintManagerUI pm;
  for (int id = 0; id < CPaintManagerUI::kMaxTouchIds; ++id) ASSERT_TRUE(pm.AddTouchId(id));
  EXPECT_FALSE(pm.AddTouchId(10));
  EXPECT_EQ(pm.GetTouchIdAt(pm.GetTouchIdCount()), -1);
  EXPECT_EQ(pm.GetTouchIdAt(-1), -1);
  // Taking out 3 moves the later ids down one place: index 3 then holds 4, and 9 is found at index
  // 8.
  EXPECT_TRUE(pm.RemoveTouchId(3));
  EXPECT_FALSE(pm.RemoveTouchId(3));
  EXPECT_EQ(pm.GetTouchIdAt(3), 4);
  EXPECT_EQ(pm.IndexOfTouchId(9), 8);
}

// The touch records the fake API hands out, and whether the handle was closed.
std::vector<TOUCHINPUT> g_touches;
int g_closed = 0;

// Fails on a wrong record size or count, so the test also checks what the manager passes in.
BOOL WINAPI FakeGetTouchInputInfo(HTOUCHINPUT, UINT count, TOUCHINPUT* out, int size) {
  if (size != static_cast<int>(sizeof(TOUCHINPUT)) || count != g_touches.size()) return FALSE;
  std::copy(g_touches.begin(), g_touches.end(), out);
  return TRUE;
}
BOOL WINAPI FakeCloseTouchInputHandle(HTOUCHINPUT) {
  ++g_closed;
  return TRUE;
}

TEST_F(InputTest, AnEleventhTouchIsRefused) {
  // 48 bytes is the 64-bit layout, with a pointer-sized handle and extra field; a 32-bit build
  // stops here.
  static_assert(sizeof(TOUCHINPUT) == 48);
  TouchInputApi api;
  api.get_input_info = FakeGetTouchInputInfo;
  api.close_input_handle = FakeCloseTouchInputHandle;
  CPaintManagerUI::SetTouchInputApi(&api);
  POINT screen{20, 20};
  ClientToScreen(wnd, &screen);
  g_touches.clear();
  for (DWORD id = 0; id < 11; ++id) {
    TOUCHINPUT input{};
    // Touch positions are in hundredths of a screen pixel: pixel 20 is sent as 2000.
    input.x = screen.x * 100;
    input.y = screen.y * 100;
    input.dwID = 100 + id;
    input.dwFlags = TOUCHEVENTF_DOWN;
    g_touches.push_back(input);
  }
  // The number of touches goes in wparam. The handle is made up, which works because the fakes do
  // not look at it.
  Send(WM_TOUCH, g_touches.size(), 0x1234);
  // Eleven fingers go down but ten events are expected, the first of its own type; the eleventh
  // leaves none.
  std::vector<int> expected(10, kEventTouchDownMore);
  expected[0] = kEventTouchDown;
  EXPECT_EQ(TypesOf(a), expected);
  EXPECT_EQ(wnd.pm.GetTouchIdCount(), 10);
  // One close for the whole message, not one for each touch.
  EXPECT_EQ(g_closed, 1);
  EXPECT_NE(g_events[0].lparam, 0);  // the touch record

  // Lifting every finger: 25 while others remain, 23 for the last, then no touch control.
  for (TOUCHINPUT& input : g_touches) input.dwFlags = TOUCHEVENTF_UP;
  // The eleventh finger was never taken in, so only the ten that are held are lifted.
  g_touches.pop_back();
  g_events.clear();
  Send(WM_TOUCH, g_touches.size(), 0x1234);
  std::vector<int> ups(10, kEventTouchUpMore);
  ups[9] = kEventTouchUp;
  EXPECT_EQ(TypesOf(a), ups);
  EXPECT_EQ(wnd.pm.GetTouchIdCount(), 0);
}

TEST_F(InputTest, TabAndShiftTabWalkTheTabStopsAndWrap) {
  // Returns the focus after one Tab. PreMessageHandler must answer true, which means that the key
  // was used and goes no further.
  auto tab = [&](bool shift) {
    testing::SetKeys(shift ? std::initializer_list<int>{VK_SHIFT} : std::initializer_list<int>{});
    EXPECT_TRUE(wnd.pm.PreMessageHandler(WM_KEYDOWN, VK_TAB, 0));
    return wnd.pm.GetFocus();
  };
  // The paint gave the focus to the first tab stop.
  EXPECT_EQ(wnd.pm.GetFocus(), a);
  // With two stops the walk wraps on the second step in either direction.
  EXPECT_EQ(tab(false), b);
  EXPECT_EQ(tab(false), a);
  EXPECT_EQ(tab(true), b);
  EXPECT_EQ(tab(true), a);
  EXPECT_TRUE(wnd.pm.IsKeyboardFocusMode());
}

// A focused control that leaves the keyboard's reach (hidden itself or through its container,
// or disabled) hands the focus to the next shown, enabled tab stop after it, from the first
// one when none follows; with no other stop the focus goes.
TEST_F(InputTest, AFocusedControlThatIsHiddenOrDisabledHandsTheFocusToTheNextStop) {
  // In tree order the stops are now a, b, c, d, e, with c and d inside the group.
  auto* group = new CHorizontalLayoutUI();
  auto* c = new Probe(1);
  auto* d = new Probe(1);
  auto* e = new Probe(1);
  group->Add(c);
  group->Add(d);
  root->Add(group);
  root->Add(e);
  std::vector<CControlUI*> all = {a, b, group, c, d, e};
  struct Case {
    const char* what;
    CControlUI* focus;
    std::function<void()> leave;
    CControlUI* next;
  };
  // Hiding or disabling the group takes c and d out together, so the focus skips to e from either.
  // Nothing follows e, so hiding it wraps to a.
  const Case cases[] = {
      {"hidden", b, [&] { b->SetVisible(false); }, c},
      {"disabled", c, [&] { c->SetEnabled(false); }, d},
      {"hidden with its container", d, [&] { group->SetVisible(false); }, e},
      {"its container disabled", c, [&] { group->SetEnabled(false); }, e},
      {"the last stop hidden", e, [&] { e->SetVisible(false); }, a},
      {"the only stop left disabled", a,
       [&] {
         // The others go first, while a has the focus, so that disabling a leaves no stop to go
         // to.
         for (CControlUI* other : {b, c, d, e}) other->SetVisible(false);
         a->SetEnabled(false);
       },
       nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Undoes what the case before it hid or disabled, so each case starts from the full set of
    // stops.
    for (CControlUI* control : all) {
      control->SetVisible(true);
      control->SetEnabled(true);
    }
    wnd.pm.SetFocus(k.focus);
    ASSERT_EQ(wnd.pm.GetFocus(), k.focus);
    g_events.clear();
    k.leave();
    EXPECT_EQ(wnd.pm.GetFocus(), k.next);
    const std::vector<int> left = TypesOf(k.focus);
    ASSERT_FALSE(left.empty());
    // The old control must hear of the loss first; the new one's last event must be that it has
    // the focus.
    EXPECT_EQ(left.front(), kEventKillFocus);
    if (k.next != nullptr) {
      const std::vector<int> came = TypesOf(k.next);
      ASSERT_FALSE(came.empty());
      EXPECT_EQ(came.back(), kEventSetFocus);
    }
  }
  // A control without the focus changes nothing when it goes.
  for (CControlUI* control : all) {
    control->SetVisible(true);
    control->SetEnabled(true);
  }
  wnd.pm.SetFocus(a);
  d->SetVisible(false);
  e->SetEnabled(false);
  EXPECT_EQ(wnd.pm.GetFocus(), a);
}

class CtrlTabProbe : public Probe {
 public:
  CtrlTabProbe() : Probe(8) {}
};

TEST_F(InputTest, TheCtrlTabReceiverIsForgottenWhenItIsRemoved) {
  testing::SetKeys({VK_CONTROL});
  // No receiver: swallowed, nothing happens.
  EXPECT_TRUE(wnd.pm.PreMessageHandler(WM_KEYDOWN, VK_TAB, 0));
  EXPECT_TRUE(g_events.empty());

  // Makes Remove delete the control at once, so a pointer kept by the manager would dangle
  // straight away.
  root->SetDelayedDestroy(false);
  auto* first = new CtrlTabProbe();
  root->Add(first);
  // This finds the receiver and lets the manager remember it, which sets up the removal below.
  EXPECT_TRUE(wnd.pm.PreMessageHandler(WM_KEYDOWN, VK_TAB, 0));
  ASSERT_EQ(TypesOf(first), (std::vector<int>{kEventCtrlTab}));
  // wparam is 1 for Ctrl+Tab and 0 when Shift is held as well.
  EXPECT_EQ(g_events.back().wparam, 1u);

  root->Remove(first);  // deleted at once
  auto* second = new CtrlTabProbe();
  root->Add(second);
  g_events.clear();
  testing::SetKeys({VK_CONTROL, VK_SHIFT});
  // Must find the new receiver by a fresh search, since the remembered one was forgotten with its
  // control.
  EXPECT_TRUE(wnd.pm.PreMessageHandler(WM_KEYDOWN, VK_TAB, 0));
  ASSERT_EQ(TypesOf(second), (std::vector<int>{kEventCtrlTab}));
  EXPECT_EQ(g_events.back().wparam, 0u);
}

// A DPI from the system's own WM_DPICHANGED is held to the scales Windows steps through.
TEST_F(InputTest, TheDpiOfAMessageIsHeldBetween96And480) {
  wnd.pm.InitScale();
  struct Case {
    WORD dpi;
    float scale;
  };
  // The limits are 96 / 96 = 1.0 and 480 / 96 = 5.0, so 481 and 65535 both give 5.0, while 144
  // passes unchanged as 1.5. Neighbouring cases expect different scales, so a message that was
  // ignored would be noticed.
  for (const Case& c : {Case{65535, 5.0f}, Case{0, 1.0f}, Case{481, 5.0f}, Case{95, 1.0f},
                        Case{144, 1.5f}, Case{96, 1.0f}}) {
    // With lparam 0 there is no suggested rectangle, and the scale has to change all the same.
    SendMessageW(wnd, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), 0);
    EXPECT_EQ(wnd.pm.GetWindowScale(), c.scale) << c.dpi;
  }
}

}  // namespace
}  // namespace UiLib
