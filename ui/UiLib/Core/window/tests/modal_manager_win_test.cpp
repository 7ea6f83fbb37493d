/*
 * Exercises modal display with real windows: disabling the owner, the blocking loop, the mouse
 * wheel hook and the counted set of open modal children. The fixture gives each of its tests a
 * fresh visible owner and collects engine log lines in a global list, which is how hook
 * installation is observed. Everything runs on one thread, so a message meant for the blocking
 * loop has to be posted before that loop starts. The last test needs no window and checks the
 * set's counting alone.
 */
#include <gtest/gtest.h>

#include "ui/UiLib/Core/window/modal_manager.h"

#include <functional>
#include <string>
#include <vector>

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/window_wnd.h"

namespace UiLib {
namespace {

std::vector<std::string> g_tags;

// Flattens a log call to tag/level/line:message, so one string comparison checks all four; file
// and function are dropped.
void CaptureLine(int level, const char* file, int line, const char* function, const char* tag,
                 const char* message) {
  g_tags.push_back(std::string(tag) + "/" + std::to_string(level) + "/" + std::to_string(line) +
                   ":" + message);
}

class ModalWnd : public CWindowWnd {
 public:
  const char16_t* GetWindowClassName() const override { return u"UiLibModalTestWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    // Runs before the base handling and cannot swallow the message. The test for an empty function
    // matters because messages already arrive during Create, before a test has set a callback, and
    // calling an empty std::function throws.
    if (on_message) on_message(msg, wparam);
    return CWindowWnd::HandleMessage(msg, wparam, lparam);
  }
  std::function<void(UINT, WPARAM)> on_message;
};

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    g_tags.clear();
    EngineLogSink::Get()->SetCallback(CaptureLine);
    ASSERT_NE(owner_.Create(nullptr, u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100), nullptr);
  }
  void TearDown() override {
    DestroyWindow(owner_.GetHWND());
    EngineLogSink::Get()->SetCallback(nullptr);
  }
  HWND MakeModal(ModalWnd& wnd) {
    return wnd.Create(owner_.GetHWND(), u"modal", WS_POPUP, 0, 10, 10, 50, 50);
  }
  // The message a wheel posted to `target` arrives as, after the hook has seen it.
  UINT WheelArrivesAs(HWND target) {
    // Posted straight to the window, so its disabled state does not hold the message back; only
    // the hook can change what arrives.
    PostMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      // The hook rewrites the message in place, so a filtered wheel still comes out of the queue
      // for the same window, but as WM_NULL. Waiting for WM_MOUSEWHEEL alone would block forever.
      // Other messages are dispatched on the way.
      if (msg.hwnd == target && (msg.message == WM_MOUSEWHEEL || msg.message == WM_NULL)) break;
      DispatchMessageW(&msg);
    }
    return msg.message;
  }
  ModalWnd owner_;
};

TEST_F(ModalTest, ShowModalReturnsTheWParamOfWmClose) {
  ModalWnd modal;
  HWND hwnd = MakeModal(modal);
  ASSERT_NE(hwnd, nullptr);
  bool owner_disabled_inside = false;
  modal.on_message = [&](UINT msg, WPARAM) {
    if (msg == WM_USER + 7) {
      owner_disabled_inside = !IsWindowEnabled(owner_.GetHWND());
      modal.Close(42);
    }
  };
  // Waits in the queue until ShowModal starts taking messages; posted after the call, it would
  // come too late, since ShowModal blocks.
  PostMessageW(hwnd, WM_USER + 7, 0, 0);
  EXPECT_EQ(modal.ShowModal(), 42u);
  EXPECT_TRUE(owner_disabled_inside);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindowEnabled(owner_.GetHWND()));
  // No quit was asked for, so none is posted.
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ModalTest, ShowModalPostsAQuitReceivedInsideTheLoopAgain) {
  ModalWnd modal;
  HWND hwnd = MakeModal(modal);
  modal.on_message = [](UINT msg, WPARAM) {
    if (msg == WM_USER + 8) PostQuitMessage(9);
  };
  PostMessageW(hwnd, WM_USER + 8, 0, 0);
  EXPECT_EQ(modal.ShowModal(), 0u);  // no WM_CLOSE came
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindowEnabled(owner_.GetHWND()));
  MSG msg;
  // Removing the quit also keeps it from ending the message loop of a later test in this process.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 9u);
  // The quit ended the loop without closing the window, so the test destroys it while its object
  // is still alive.
  DestroyWindow(hwnd);
}

TEST_F(ModalTest, OwnerIsEnabledOnlyAfterTheLastOfTwoModalWindowsCloses) {
  // Modal windows that free themselves when their window goes, as skinned windows do.
  struct SelfFreeing : ModalWnd {
    // Requires allocation with new. After DestroyWindow the object pointer is dangling, which is
    // why the test goes on with the handles a and b.
    void OnFinalMessage(HWND) override { delete this; }
  };
  auto* first = new SelfFreeing;
  auto* second = new SelfFreeing;
  HWND a = MakeModal(*first);
  HWND b = MakeModal(*second);
  first->ShowWindow(true, true, true);
  EXPECT_FALSE(IsWindowEnabled(owner_.GetHWND()));
  second->ShowWindow(true, true, true);
  EXPECT_TRUE(owner_.GetModalChildSet()->HasOpenModalChildren());
  // One of two modal windows goes, so the owner must stay disabled for the other.
  DestroyWindow(a);
  EXPECT_FALSE(IsWindowEnabled(owner_.GetHWND()));
  EXPECT_TRUE(owner_.GetModalChildSet()->HasOpenModalChildren());
  DestroyWindow(b);
  EXPECT_TRUE(IsWindowEnabled(owner_.GetHWND()));
  EXPECT_FALSE(owner_.GetModalChildSet()->HasOpenModalChildren());
}

TEST_F(ModalTest, ShowingOneWindowModallyTwiceCountsOnce) {
  {
    ModalWnd modal;
    HWND hwnd = MakeModal(modal);
    modal.ShowWindow(true, true, true);
    modal.ShowWindow(true, true, true);  // replaces the manager
    EXPECT_FALSE(IsWindowEnabled(owner_.GetHWND()));
    EXPECT_TRUE(owner_.GetModalChildSet()->HasOpenModalChildren());
    // The replaced manager took neither the wheel filter nor the modal child with it.
    EXPECT_EQ(WheelArrivesAs(owner_.GetHWND()), static_cast<UINT>(WM_NULL));
    owner_.ForceClose(0);  // a forced close is not refused for open children
    // The child window still exists here; the forced flag alone makes the set report none.
    EXPECT_FALSE(owner_.GetModalChildSet()->HasOpenModalChildren());
    MSG msg;
    // Takes a close waiting for the owner out of the queue, so that it is not dispatched later.
    // The result is ignored because the checks do not depend on it.
    PeekMessageW(&msg, owner_.GetHWND(), WM_CLOSE, WM_CLOSE, PM_REMOVE);
    DestroyWindow(hwnd);
    // The manager lives as long as the window object.
    EXPECT_FALSE(IsWindowEnabled(owner_.GetHWND()));
  }
  EXPECT_TRUE(IsWindowEnabled(owner_.GetHWND()));  // one window's worth of count
}

TEST_F(ModalTest, HookTurnsWheelForADisabledOwnerIntoWmNull) {
  {
    ModalWnd modal;
    HWND hwnd = MakeModal(modal);
    modal.ShowWindow(true, true, true);
    ASSERT_EQ(g_tags.size(), 1u);
    // The 56 is the line number passed with the log call, so moving that call within its source
    // changes this expected string.
    EXPECT_EQ(g_tags[0], "ModalWindow/2/56:Install hook WH_GETMESSAGE");
    EXPECT_EQ(WheelArrivesAs(owner_.GetHWND()), static_cast<UINT>(WM_NULL));
    // The modal window itself still scrolls.
    EXPECT_EQ(WheelArrivesAs(hwnd), static_cast<UINT>(WM_MOUSEWHEEL));
    DestroyWindow(hwnd);
  }
  // With the last modal window gone the hook is removed.
  EXPECT_EQ(WheelArrivesAs(owner_.GetHWND()), static_cast<UINT>(WM_MOUSEWHEEL));
  ModalWnd again;
  MakeModal(again);
  again.ShowWindow(true, true, true);
  // One line from the first installation and one from this one; an installation left over from the
  // first window would have kept the count at 1.
  EXPECT_EQ(g_tags.size(), 2u);  // installed anew
  DestroyWindow(again.GetHWND());
}

TEST(ModalChildSet, CountsHoldsAndHonoursTheForcedFlag) {
  ModalChildSet set;
  int a = 0;
  // The set is only given an address to use as a key. No window exists behind it, so this test
  // holds only while the set does not dereference its entries.
  auto* w = reinterpret_cast<CWindowWnd*>(&a);
  EXPECT_FALSE(set.HasOpenModalChildren());
  set.Remove(w);  // absent: nothing
  set.Add(w);
  // The same window counts twice: one Remove leaves 1 and still open, the second reaches 0.
  set.Add(w);
  set.Remove(w);
  EXPECT_TRUE(set.HasOpenModalChildren());
  set.Remove(w);
  EXPECT_FALSE(set.HasOpenModalChildren());
  set.Add(w);
  set.SetForced();
  EXPECT_FALSE(set.HasOpenModalChildren());
}

}  // namespace
}  // namespace UiLib
