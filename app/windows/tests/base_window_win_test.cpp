// The common base under Wine beside the real hub window and its accelerator table 40001,
// driven through the engine's message loop: the closing keys, the swallowed commands, the
// hit testing of every window of the table and the focus shadow.
// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "app/event/event_center.h"
#include "app/hub/util_window.h"
#include "app/resource.h"
#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/real_click.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace pavoke::app {
namespace {

// Fixture that gives each test a live UI engine, a temporary directory and a real hub window
// carrying the accelerator table. Tests open companion windows through Open, post keys through Key
// and pump messages on the test's own thread, so nothing reaches a window until somebody pumps.
// The members are built before SetUp and destroyed after TearDown, so the engine is still alive
// when the hub window is destroyed.
class BaseWindowTest : public ::testing::Test {
 protected:
  // The ASSERTs end SetUp early, and gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackages());
    SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL",
                            testing::WinPath(dir_.path() / "business.txt").c_str());
    // No converter server: one left registered by another run would be started.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, u"Software\\Veltrix\\Pavoke", u"InstallPath");
    EventCenter::getInstance()->init();
    CreateUtilWindow();
    ASSERT_NE(GetUtilWindow(), nullptr);
    // The table is loaded from the running executable, so the resource must be linked into the
    // test binary; otherwise the handle is null and the next check stops the test.
    GetUtilWindow()->setAccelerators(
        LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS)));
    ASSERT_NE(GetUtilWindow()->accelerators(), nullptr);
  }
  void TearDown() override {
    // The hub can be absent here when SetUp stopped before creating it.
    if (UtilWindow* hub = GetUtilWindow()) DestroyWindow(hub->GetHWND());
  }

  // The caller owns the window and must keep the pointer for as long as the window is needed. A
  // failed open is reported with EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  std::unique_ptr<windowstest::CompanionWindow> Open(CompanionWindow which, POINT at) {
    auto wnd = std::make_unique<windowstest::CompanionWindow>(GetWindowSpec(which));
    EXPECT_NE(wnd->Open(at), nullptr);
    return wnd;
  }
  // A key pressed in the window with the given keys held, as the input queue has them.
  static void Key(HWND hwnd, UINT vk, std::vector<UINT> held) {
    BYTE keys[256] = {};
    // The high bit, 0x80, marks a key as down in a keyboard state table.
    for (UINT k : held) keys[k] = 0x80;
    SetKeyboardState(keys);
    const bool alt = keys[VK_MENU] != 0;
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    // Bit 0 is a repeat count of one, bits 16 to 23 hold the scan code and bit 29 says Alt is
    // down. Alt+C, scan code 0x2E, gives 0x202E0001.
    const LPARAM down = 1 | (scan << 16) | (alt ? 1 << 29 : 0);
    PostMessageW(hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
    // The message has to be dispatched while the held keys are still set, since code that asks for
    // the key state during handling reads this thread's table. Clearing it first would turn Ctrl+W
    // into a plain W.
    windowstest::CompanionWindow::Pump();
    BYTE none[256] = {};
    SetKeyboardState(none);
  }

  // 96 DPI is 100% scaling; the fixed pixel offsets in the tests below count on it.
  windowstest::CompanionEngine engine_{96};
  testing::TempDir dir_;
};

TEST_F(BaseWindowTest, CtrlWClosesAndAltCClosesOnlyWithSpaceHeld) {
  auto settings = Open(CompanionWindow::kSetting, {40, 40});
  Key(settings->GetHWND(), 'W', {VK_CONTROL});
  EXPECT_TRUE(testing::WaitFor("Ctrl+W to close the window", std::chrono::seconds(5), [&] {
    windowstest::CompanionWindow::Pump();
    return settings->closed;
  }));

  // One window serves both presses: Alt+C must leave it open, then the same key with Space also
  // held must close it.
  auto about = Open(CompanionWindow::kAbout, {40, 40});
  Key(about->GetHWND(), 'C', {VK_MENU});
  windowstest::CompanionWindow::Pump();
  EXPECT_FALSE(about->closed);
  EXPECT_TRUE(IsWindow(about->GetHWND()));
  Key(about->GetHWND(), 'C', {VK_MENU, VK_SPACE});
  EXPECT_TRUE(testing::WaitFor("Alt+Space+C to close the window", std::chrono::seconds(5), [&] {
    windowstest::CompanionWindow::Pump();
    return about->closed;
  }));
}

TEST_F(BaseWindowTest, SwallowsEveryOtherCommand) {
  auto debug = Open(CompanionWindow::kDebug, {40, 40});
  HWND hwnd = debug->GetHWND();
  // The last value is 0x10005: identifier 5 in the low word and 1 in the high word, which is how
  // Windows marks a command that came from an accelerator.
  for (WPARAM command :
       {WPARAM{1}, WPARAM{40003}, WPARAM{kCommandSystemClose}, WPARAM{0x10000 | 5}}) {
    EXPECT_EQ(SendMessageW(hwnd, WM_COMMAND, command, 0), 0);
  }
  // Anything the commands posted is delivered here, before the window is checked for still being
  // open.
  windowstest::CompanionWindow::Pump();
  EXPECT_FALSE(debug->closed);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(debug->notes.size() >= 1);  // "windowinit" only
  for (const auto& note : debug->notes) EXPECT_NE(note.first, "click");
}

TEST_F(BaseWindowTest, ListedControlsAreClientAndTheRestDragsTheWindow) {
  for (const WindowSpec& spec : AllWindowSpecs()) {
    if (spec.client_controls.empty()) continue;
    SCOPED_TRACE(UiLib::CUiString(spec.class_name).ToUtf8());
    auto wnd = Open(spec.window, {40, 40});
    for (const char16_t* name : spec.client_controls) {
      UiLib::CControlUI* control = wnd->Find(name);
      ASSERT_NE(control, nullptr) << UiLib::CUiString(name).ToUtf8();
      // A hidden control must still exist in the skin, but it is not hit tested.
      if (!control->IsVisible()) continue;
      const POINT at = wnd->ScreenCentre(name);
      EXPECT_EQ(SendMessageW(wnd->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), HTCLIENT)
          << UiLib::CUiString(name).ToUtf8();
    }
    // The window's top-left corner, inside the shadow margin: no control of the list.
    RECT frame{};
    // The corner is read from the window itself: a frame at (40, 40) is probed at (43, 43).
    GetWindowRect(wnd->GetHWND(), &frame);
    EXPECT_EQ(
        SendMessageW(wnd->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(frame.left + 3, frame.top + 3)),
        HTCAPTION);
  }
}

TEST_F(BaseWindowTest, ADragOnTheCaptionMovesTheWindow) {
  // Right of and below the screen centre, where no other test reads the screen.
  auto about = Open(CompanionWindow::kAbout, {720, 580});
  HWND hwnd = about->GetHWND();
  RECT before{};
  GetWindowRect(hwnd, &before);
  // The title strip left of the buttons is no listed control.
  const POINT grab{before.left + 60, before.top + 24};
  // The drag depends on this answer: Windows starts its move loop for a press on HTCAPTION, not
  // for one on HTCLIENT.
  ASSERT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y)), HTCAPTION);
  POINT was{};
  GetCursorPos(&was);
  SetCursorPos(grab.x, grab.y);
  ASSERT_EQ(windowstest::SendDrag(40, 30), 3u);
  // The result is kept rather than checked at once, so that the cursor is put back first. A change
  // in either coordinate counts as a move; the exact distance is not tested.
  const bool moved = testing::WaitFor("the window moved", std::chrono::seconds(5), [&] {
    windowstest::CompanionWindow::Pump();
    RECT now{};
    GetWindowRect(hwnd, &now);
    return now.left != before.left || now.top != before.top;
  });
  // The cursor is shared by the whole desktop, so it returns to where it was.
  SetCursorPos(was.x, was.y);
  EXPECT_TRUE(moved);
}

TEST_F(BaseWindowTest, FocusSwitchesTheShadowImage) {
  for (CompanionWindow which :
       {CompanionWindow::kAbout, CompanionWindow::kSetting, CompanionWindow::kFuzzyPinYin,
        CompanionWindow::kConfirm, CompanionWindow::kSymbolAutoTransfer}) {
    const WindowSpec& spec = GetWindowSpec(which);
    SCOPED_TRACE(UiLib::CUiString(spec.class_name).ToUtf8());
    auto wnd = Open(which, {40, 40});
    UiLib::CControlUI* holder = wnd->Find(spec.shadow_holder);
    ASSERT_NE(holder, nullptr);
    // The focus messages are sent straight to the window procedure, so the image can be read as
    // soon as the call returns and the result does not depend on which window really has the
    // focus.
    SendMessageW(wnd->GetHWND(), WM_SETFOCUS, 0, 0);
    EXPECT_EQ(holder->GetBkImage().ToUtf8(), UiLib::CUiString(kFocusShadowImage).ToUtf8());
    SendMessageW(wnd->GetHWND(), WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(holder->GetBkImage().ToUtf8(), UiLib::CUiString(kNoFocusShadowImage).ToUtf8());
  }
}

TEST_F(BaseWindowTest, WindowsAreMadeAsTheTableSays) {
  // Declared outside the loop so that it outlives the confirm window it owns; destroying an owner
  // also destroys its owned windows.
  auto confirm_owner = Open(CompanionWindow::kSetting, {40, 40});
  for (const WindowSpec& spec : AllWindowSpecs()) {
    SCOPED_TRACE(UiLib::CUiString(spec.class_name).ToUtf8());
    auto wnd = std::make_unique<windowstest::CompanionWindow>(spec);
    // The confirm window alone gets an owner; for the others GW_OWNER must come back null.
    HWND owner = spec.window == CompanionWindow::kConfirm ? confirm_owner->GetHWND() : nullptr;
    ASSERT_NE(wnd->Open({40, 40}, owner), nullptr);
    HWND hwnd = wnd->GetHWND();
    char16_t text[128] = {};
    GetClassNameW(hwnd, reinterpret_cast<LPWSTR>(text), 128);
    EXPECT_EQ(std::u16string(text), spec.class_name);
    GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(text), 128);
    EXPECT_EQ(std::u16string(text), LoadWindowTitle(spec).GetData());
    // Without this, a missing title would pass the comparison above, as both sides would be empty.
    EXPECT_FALSE(LoadWindowTitle(spec).IsEmpty());
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), owner);
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & WS_MINIMIZEBOX, WS_MINIMIZEBOX);
    EXPECT_TRUE(wnd->pm().IsLayered());
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
  }
  // The loop compares each title with what LoadWindowTitle returns, so a wrong text could match
  // itself; this pins one title to its literal wording.
  EXPECT_EQ(LoadWindowTitle(GetWindowSpec(CompanionWindow::kAbout)).ToUtf8(), "Tolmak键盘-关于");
}

}  // namespace
}  // namespace pavoke::app
