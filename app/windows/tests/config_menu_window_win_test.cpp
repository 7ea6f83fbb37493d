// The configuration menu shown by ShowConfigMenuWindow beside the real hub window and the
// converter-server stand-in: where and how it opens, its about entry's badge and text, its
// entries, the status-bar switch, its mouse hook (called with made-up events and driven by
// real input), and the hook's removal on every way the menu goes.
// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

#include <absl/strings/escaping.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/event/event_center.h"
#include "app/hub/copy_data.h"
#include "app/hub/util_window.h"
#include "app/hub/tests/renderer_peer.h"
#include "app/update/update_check.h"
#include "app/windows/about_window.h"
#include "app/windows/config_menu_window.h"
#include "app/windows/setting_window.h"
#include "app/windows/switch_button.h"
#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/hub_reports.h"
#include "app/windows/tests/real_click.h"
#include "app/windows/tests/server_stand_in.h"
#include "app/windows/tests/window_picture.h"
#include "app/windows/tests/x_keyboard.h"
#include "app/windows/open_url.h"
#include "generated/settings.h"
#include "testing/mouse_input_win.h"
#include "testing/wait.h"
#include "ui/controls/label/label.h"

namespace pavoke::app {
namespace {

using sorq::commands::Input;
using std::chrono::seconds;
using windowstest::PumpEngine;

constexpr int kScene = 13;
constexpr std::pair<int, int> kExposure{kScene, 1};

HWND MakeWindow(const char16_t* class_name, DWORD style, DWORD ex_style, RECT at) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = hubtest::RendererPeerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = class_name;
  RegisterClassW(&wc);
  return CreateWindowExW(ex_style, class_name, u"front", style, at.left, at.top, at.right - at.left,
                         at.bottom - at.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class StatusBarEvents : public EventHandler {
 public:
  StatusBarEvents() {
    EventCenter::getInstance()->regEventProc(registrations_, kEventStatusBarSwitched, this);
  }
  ~StatusBarEvents() override { unregEvents(registrations_); }
  void eventProc(int32_t, int64_t flag, EventParam* param) override {
    ++count;
    flags_ok = flags_ok && flag == 1 && param == nullptr;
  }
  int count = 0;
  bool flags_ok = true;

 private:
  EventRegList registrations_;
};

class ConfigMenuWindowTest : public ::testing::Test {
 protected:
  explicit ConfigMenuWindowTest(int dpi = 96) : engine_(dpi) {}
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackages());
    ASSERT_TRUE(hub_.Started());
    UpdateCheck::Badge() = false;
    hubtest::RendererMessages().clear();
  }
  void TearDown() override {
    DestroyConfigMenuWindow();
    if (AboutWindow* about = GetAboutWindow()) DestroyWindow(about->GetHWND());
    if (SettingWindow* setting = GetSettingWindow()) DestroyWindow(setting->GetHWND());
    PumpEngine();
    UpdateCheck::Badge() = false;
    if (UtilWindow* hub = GetUtilWindow()) hub->setUpdateAvailable(false);
  }

  ConfigMenuWindow& Show(POINT at) {
    ShowConfigMenuWindow(&at);
    PumpEngine();
    ConfigMenuWindow* menu = GetConfigMenuWindow();
    EXPECT_NE(menu, nullptr);
    return *menu;
  }
  bool WaitClosed() {
    return testing::WaitFor("the menu closed", seconds(5), [] {
      PumpEngine();
      return GetConfigMenuWindow() == nullptr;
    });
  }
  // The hook is gone for the system too, not only forgotten.
  static void ExpectHookRemoved(HHOOK hook) {
    EXPECT_EQ(GetConfigMenuHook(), nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
  }
  static LRESULT HookEvent(UINT message, POINT pt, int code = HC_ACTION) {
    MSLLHOOKSTRUCT event{};
    event.pt = pt;
    return ConfigMenuMouseHookProc(code, message, reinterpret_cast<LPARAM>(&event));
  }
  UiLib::qvSwitchButtonUI* Switch(ConfigMenuWindow& menu) {
    return dynamic_cast<UiLib::qvSwitchButtonUI*>(
        menu.GetPaintManager().FindControl(u"status_switch_btn"));
  }
  UiLib::CLabelUI* Label(ConfigMenuWindow& menu, const char16_t* name) {
    return dynamic_cast<UiLib::CLabelUI*>(menu.GetPaintManager().FindControl(name));
  }
  // The hub's IME peer window: a window that sent command 1.
  HWND MakePeer() {
    HWND peer = MakeWindow(u"MenuTestPeer", WS_POPUP, WS_EX_NOACTIVATE, {0, 0, 1, 1});
    COPYDATASTRUCT data{kCopyDataPeerHandle, 0, nullptr};
    SendMessageW(GetUtilWindow()->GetHWND(), WM_COPYDATA, reinterpret_cast<WPARAM>(peer),
                 reinterpret_cast<LPARAM>(&data));
    return peer;
  }
  int Count(std::pair<int, int> report) const {
    int n = 0;
    for (const auto& r : hub_.Reports()) n += r == report;
    return n;
  }
  std::vector<Input> StatusRequests() const { return server_.Requests(Input::STATUS_SWITCH); }

  windowstest::CompanionEngine engine_;
  windowstest::ServerStandIn server_{""};
  windowstest::HubReports hub_;
};

// The same at 144 DPI, for the pictures at that scale.
class ConfigMenuWindowTest144 : public ConfigMenuWindowTest {
 protected:
  ConfigMenuWindowTest144() : ConfigMenuWindowTest(144) {}
};

TEST_F(ConfigMenuWindowTest, OpensTopmostAtThePointWithoutActivationAndAnOpenMenuOnlyMoves) {
  ConfigMenuWindow& menu = Show({40, 60});
  HWND hwnd = menu.GetHWND();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
  for (LONG bit : {WS_EX_NOACTIVATE, WS_EX_LAYERED, WS_EX_TOOLWINDOW, WS_EX_TOPMOST}) {
    EXPECT_EQ(ex & bit, bit) << std::hex << bit;
  }
  char16_t title[64] = {};
  GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(title), 64);
  EXPECT_EQ(std::u16string(title), u"ConfigMenuWindow");
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right - r.left, 254);
  EXPECT_EQ(r.bottom - r.top, 184);
  EXPECT_NE(GetActiveWindow(), hwnd);
  EXPECT_NE(GetConfigMenuHook(), nullptr);
  // The server's status bar is shown: the switch is off. One query, without a value.
  ASSERT_EQ(StatusRequests().size(), 1u);
  EXPECT_FALSE(StatusRequests()[0].has_status_switch());
  EXPECT_FALSE(Switch(menu)->GetCheck());
  EXPECT_EQ(Count(kExposure), 1);
  ASSERT_TRUE(testing::WaitFor("the switch at rest", seconds(5), [&] {
    PumpEngine();
    return Switch(menu)->GetProgress() == 100;
  }));
  ASSERT_TRUE(windowstest::Picture(menu, "config_menu_window_shown"));

  // Shown again: the same window, moved, its contents not read again.
  const HHOOK hook = GetConfigMenuHook();
  ConfigMenuWindow& again = Show({70, 90});
  EXPECT_EQ(&again, &menu);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.top, 90);
  EXPECT_EQ(GetConfigMenuHook(), hook);
  EXPECT_EQ(StatusRequests().size(), 1u);
  EXPECT_EQ(Count(kExposure), 1);
}

TEST_F(ConfigMenuWindowTest, TheAboutEntryShowsTheBadgeAndTheUpdateTextAsTheHubSays) {
  struct Case {
    bool badge;
    bool offered;
    const char16_t* image;
    const char16_t* text;
  };
  const Case cases[] = {
      {false, false, kAboutIconImage, u"关于"},
      {true, true, kAboutUpdateImage, u"更新至最新版本"},
      // The about entry was used once: the offer stands, the badge is gone.
      {false, true, kAboutIconImage, u"更新至最新版本"},
      {true, false, kAboutUpdateImage, u"关于"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "badge " << c.badge << " offered " << c.offered);
    UpdateCheck::Badge() = c.badge;
    GetUtilWindow()->setUpdateAvailable(c.offered);
    ConfigMenuWindow& menu = Show({40, 60});
    EXPECT_EQ(std::u16string(Label(menu, u"about_icon_label")->GetBkImage().GetData()), c.image);
    EXPECT_EQ(std::u16string(Label(menu, u"about_tip_label")->GetText().GetData()), c.text);
    if (c.badge && c.offered) {
      ASSERT_TRUE(testing::WaitFor("the switch at rest", seconds(5), [&] {
        PumpEngine();
        return Switch(menu)->GetProgress() == 100;
      }));
      ASSERT_TRUE(windowstest::Picture(menu, "config_menu_window_update_offered"));
    }
    DestroyConfigMenuWindow();
  }
}

TEST_F(ConfigMenuWindowTest, TheHookClosesTheMenuOnlyOnALeftPressOutsideIt) {
  ConfigMenuWindow& menu = Show({40, 60});
  const HHOOK hook = GetConfigMenuHook();
  ASSERT_NE(hook, nullptr);
  const POINT inside{120, 150};
  const POINT outside{600, 150};
  const POINT edge{40 + 254, 60};  // the right edge lies outside
  struct Case {
    UINT message;
    POINT pt;
    int code;
  };
  for (const Case& c :
       {Case{WM_LBUTTONDOWN, inside, HC_ACTION}, Case{WM_RBUTTONDOWN, outside, HC_ACTION},
        Case{WM_LBUTTONUP, outside, HC_ACTION}, Case{WM_MOUSEMOVE, outside, HC_ACTION},
        Case{WM_LBUTTONDOWN, outside, -1}}) {
    SCOPED_TRACE(::testing::Message() << c.message << " at " << c.pt.x << "," << c.pt.y);
    HookEvent(c.message, c.pt, c.code);
    PumpEngine();
    EXPECT_EQ(GetConfigMenuWindow(), &menu);
  }
  // Hidden, the menu ignores presses anywhere.
  menu.ShowWindow(false, false);
  HookEvent(WM_LBUTTONDOWN, outside);
  PumpEngine();
  EXPECT_EQ(GetConfigMenuWindow(), &menu);
  menu.ShowWindow(true, false);

  HookEvent(WM_LBUTTONDOWN, edge);
  ASSERT_TRUE(WaitClosed());
  ExpectHookRemoved(hook);
  // A stray event after the menu went is passed on and does nothing.
  HookEvent(WM_LBUTTONDOWN, outside);
}

TEST_F(ConfigMenuWindowTest, TheHookGoesWithTheMenuByEveryPath) {
  UtilWindow* hub = GetUtilWindow();
  int queries = 0;
  hub->setUpdateQuery([&] { ++queries; });
  // The library's readiness runs the query once by itself.
  ASSERT_TRUE(testing::WaitFor("the business library ready", seconds(10), [] {
    PumpEngine();
    return IsBusinessReady();
  }));
  PumpEngine();
  queries = 0;
  struct Path {
    const char* name;
    std::function<void(ConfigMenuWindow&)> close;
  };
  const Path paths[] = {
      {"outside press",
       [](ConfigMenuWindow&) {
         HookEvent(WM_LBUTTONDOWN, {700, 500});
       }},
      {"about entry", [](ConfigMenuWindow& m) { windowstest::PostClick(m, u"about_btn"); }},
      {"settings entry", [](ConfigMenuWindow& m) { windowstest::PostClick(m, u"settings_btn"); }},
      {"destroyed", [](ConfigMenuWindow& m) { DestroyWindow(m.GetHWND()); }},
      {"closed", [](ConfigMenuWindow& m) { SendMessageW(m.GetHWND(), WM_CLOSE, 0, 0); }},
      {"shut-down", [](ConfigMenuWindow&) { DestroyConfigMenuWindow(); }},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    ConfigMenuWindow& menu = Show({40, 60});
    const HHOOK hook = GetConfigMenuHook();
    ASSERT_NE(hook, nullptr);
    path.close(menu);
    ASSERT_TRUE(WaitClosed());
    ExpectHookRemoved(hook);
  }
  // The about entry ran the update query and cleared the badge; both entries reported.
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(Count({kScene, 36}), 1);
  EXPECT_EQ(Count({kScene, 35}), 1);
  // Every show after a close built the menu again.
  EXPECT_EQ(Count(kExposure), 6);
}

TEST_F(ConfigMenuWindowTest, TheAboutEntryOpensTheAboutWindowAndClearsTheBadgeForTheNextMenu) {
  UpdateCheck::Badge() = true;
  GetUtilWindow()->setUpdateAvailable(true);
  ConfigMenuWindow& menu = Show({40, 60});
  ASSERT_TRUE(windowstest::PostClick(menu, u"about_btn"));
  ASSERT_TRUE(WaitClosed());
  ASSERT_NE(GetAboutWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(GetAboutWindow()->GetHWND()));
  EXPECT_FALSE(UpdateCheck::Badge());
  ConfigMenuWindow& next = Show({40, 60});
  EXPECT_EQ(std::u16string(Label(next, u"about_icon_label")->GetBkImage().GetData()),
            kAboutIconImage);
  EXPECT_EQ(std::u16string(Label(next, u"about_tip_label")->GetText().GetData()),
            u"更新至最新版本");
}

// The settings entry opens the settings window; the menu's switch then flips the window's own
// through event 7, and the menu stays open over it.
TEST_F(ConfigMenuWindowTest, TheSettingsEntryOpensTheWindowWhoseSwitchFollowsTheMenus) {
  ConfigMenuWindow& first = Show({40, 60});
  ASSERT_TRUE(windowstest::PostClick(first, u"settings_btn"));
  ASSERT_TRUE(WaitClosed());
  SettingWindow* setting = GetSettingWindow();
  ASSERT_NE(setting, nullptr);
  EXPECT_TRUE(IsWindowVisible(setting->GetHWND()));
  EXPECT_EQ(Count({kScene, 35}), 1);
  auto* mirror = dynamic_cast<UiLib::qvSwitchButtonUI*>(
      setting->GetPaintManager().FindControl(u"hide_status_bar_switch_btn"));
  ASSERT_NE(mirror, nullptr);
  // The server's status bar is shown: both switches off.
  EXPECT_FALSE(mirror->GetCheck());

  ConfigMenuWindow& menu = Show({40, 60});
  ASSERT_FALSE(Switch(menu)->GetCheck());
  ASSERT_TRUE(windowstest::PostClick(menu, u"status_layout_btn"));
  ASSERT_TRUE(testing::WaitFor("the settings window's switch on", seconds(5), [&] {
    PumpEngine();
    return mirror->GetCheck();
  }));
  EXPECT_TRUE(Switch(menu)->GetCheck());
  EXPECT_EQ(GetConfigMenuWindow(), &menu);
  EXPECT_TRUE(IsWindowVisible(menu.GetHWND()));
  ASSERT_TRUE(testing::WaitFor("the switches at rest", seconds(5), [&] {
    PumpEngine();
    return Switch(menu)->GetProgress() == 100 && mirror->GetProgress() == 100;
  }));
}

TEST_F(ConfigMenuWindowTest, TheStatusSwitchTellsServerAndRendererPostsEvent7AndKeepsTheMenu) {
  HWND peer = MakePeer();
  StatusBarEvents events;
  ConfigMenuWindow& menu = Show({40, 60});
  const HHOOK hook = GetConfigMenuHook();
  // The server shows the status bar.
  ASSERT_FALSE(Switch(menu)->GetCheck());

  // Clicked with the real pointer: the first click hides the bar, so it says "not shown" to
  // the server and 0 to the renderer; the second shows it again.
  struct Step {
    bool hidden;
    int action;
  };
  int step = 0;
  for (const Step& s : {Step{true, 34}, Step{false, 33}}) {
    ++step;
    SCOPED_TRACE(step);
    ASSERT_TRUE(
        windowstest::ClickUntil(menu, u"status_layout_btn", [&] { return events.count == step; }));
    EXPECT_EQ(GetConfigMenuWindow(), &menu);
    EXPECT_EQ(GetConfigMenuHook(), hook);
    EXPECT_EQ(Switch(menu)->GetCheck(), s.hidden);
    const auto requests = StatusRequests();
    ASSERT_EQ(requests.size(), size_t(1 + step));
    ASSERT_TRUE(requests.back().has_status_switch());
    EXPECT_EQ(requests.back().status_switch(), !s.hidden);
    ASSERT_FALSE(hubtest::RendererMessages().empty());
    EXPECT_EQ(hubtest::RendererMessages().back(), (hubtest::RendererMessage{9, s.hidden ? 0 : 1}));
    EXPECT_EQ(Count({kScene, s.action}), 1);
  }
  EXPECT_TRUE(events.flags_ok);
  EXPECT_EQ(hubtest::RendererMessages().size(), 2u);
  ASSERT_TRUE(testing::WaitFor("the switch at rest", seconds(5), [&] {
    PumpEngine();
    return Switch(menu)->GetProgress() == 100;
  }));
  DestroyWindow(peer);
}

TEST_F(ConfigMenuWindowTest, FeedbackOpensTheSupportPageAndClosesTheMenu) {
  // Only a web address is handed to the shell.
  EXPECT_TRUE(IsWebAddress(settings::kSupportChatUrl));
  ConfigMenuWindow& menu = Show({40, 60});
  ASSERT_TRUE(windowstest::PostClick(menu, u"feedback_btn"));
  ASSERT_TRUE(WaitClosed());
  EXPECT_EQ(Count({kScene, 37}), 1);
  EXPECT_EQ(GetConfigMenuHook(), nullptr);
}

// The input method's menu command, sent to the real hub window from a window of its own, opens
// the menu at the point the hub computed beside the status bar.
TEST_F(ConfigMenuWindowTest, TheHubsMenuCommandOpensTheMenuBesideTheStatusBar) {
  UtilWindow* hub = GetUtilWindow();
  hub->setMenuShower(ShowConfigMenuWindowAt);
  HWND status_bar =
      MakeWindow(u"StatusBarWnd", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE, {600, 500, 700, 530});
  HWND sender = MakePeer();
  update::ShowMenuWndReq request;
  request.set_from_status(true);
  request.set_x(1);
  request.set_y(2);
  const std::string bytes = request.SerializeAsString();
  COPYDATASTRUCT data{kCopyDataShowMenu, DWORD(bytes.size()), const_cast<char*>(bytes.data())};
  SendMessageW(hub->GetHWND(), WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
               reinterpret_cast<LPARAM>(&data));
  PumpEngine();
  ConfigMenuWindow* menu = GetConfigMenuWindow();
  ASSERT_NE(menu, nullptr);
  RECT r{};
  GetWindowRect(menu->GetHWND(), &r);
  EXPECT_EQ(r.left, 600 - 247);
  EXPECT_EQ(r.top, 530 - 185);
  EXPECT_TRUE(IsWindowVisible(menu->GetHWND()));
  EXPECT_EQ(Count({14, 32}), 1);
  DestroyWindow(status_bar);
  DestroyWindow(sender);
}

// Real input through the X server: presses on the menu and beside it never make the menu the
// active window; the window in front stays in front, and a press beside the menu closes it.
TEST_F(ConfigMenuWindowTest, RealPressesNeverActivateTheMenu) {
  HWND front = MakeWindow(u"MenuTestFront", WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_TOPMOST,
                          {420, 120, 820, 420});
  ASSERT_NE(front, nullptr);
  SetForegroundWindow(front);
  ASSERT_TRUE(testing::WaitFor("the window in front", seconds(5), [&] {
    PumpEngine();
    return GetForegroundWindow() == front;
  }));
  ConfigMenuWindow& menu = Show({40, 60});
  HWND hwnd = menu.GetHWND();
  EXPECT_EQ(GetForegroundWindow(), front);

  POINT was{};
  GetCursorPos(&was);
  auto press = [](POINT at) {
    SetCursorPos(at.x, at.y);
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) input.type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, inputs, sizeof(INPUT)) == 2;
  };
  // A press on the status entry flips the switch; the menu stays open and inactive.
  const RECT entry = menu.GetPaintManager().FindControl(u"status_layout_btn")->GetPos();
  POINT on_entry{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2};
  ClientToScreen(hwnd, &on_entry);
  ASSERT_TRUE(press(on_entry));
  const bool flipped = testing::WaitFor("the status switch sent", seconds(5), [&] {
    PumpEngine();
    return StatusRequests().size() == 2;
  });
  EXPECT_TRUE(flipped);
  EXPECT_EQ(GetConfigMenuWindow(), &menu);
  EXPECT_EQ(GetForegroundWindow(), front);
  EXPECT_NE(GetActiveWindow(), hwnd);
  EXPECT_NE(GetFocus(), hwnd);

  // A press on the window in front closes the menu through the hook.
  ASSERT_TRUE(press({620, 300}));
  const bool closed = WaitClosed();
  SetCursorPos(was.x, was.y);
  EXPECT_TRUE(closed);
  EXPECT_EQ(GetForegroundWindow(), front);
  EXPECT_EQ(GetConfigMenuHook(), nullptr);
  DestroyWindow(front);
}

// A window in front on a thread of its own, with its own input queue, as another program's.
class FrontThread {
 public:
  FrontThread() {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &FrontThread::Run, this, 0, &thread_id_);
    WaitForSingleObject(ready_, 10000);
  }
  ~FrontThread() {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    CloseHandle(ready_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  static DWORD WINAPI Run(void* self_pointer) {
    auto* self = static_cast<FrontThread*>(self_pointer);
    self->hwnd_ =
        CreateWindowExW(0, u"STATIC", u"front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 420, 120, 400,
                        300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(self->hwnd_);
    SetEvent(self->ready_);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    DestroyWindow(self->hwnd_);
    return 0;
  }

  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD thread_id_ = 0;
  HWND hwnd_ = nullptr;
};

// Another application (a plain X window of the test's own, or a Wine window on a thread of its
// own) is in front with the X input focus, where the keys of the real keyboard go. A window opened
// by a real click in the menu takes that focus: Escape from the keyboard, given to the X server as
// a hand gives it, closes it, with no focus given by hand; so does Escape through SendInput. Its
// keyboard starts on its first control that does something, never on the minimise button.
TEST_F(ConfigMenuWindowTest, AWindowOpenedFromTheMenuTakesTheKeyboardFromTheApplicationInFront) {
  windowstest::XKeyboard x;
  ASSERT_TRUE(x.Usable());
  const struct {
    const char16_t* entry;
    UiLib::WindowImplBase* (*window)();
    const char16_t* first_control;
    bool through_x;
    // A Wine window on a thread of its own (an input queue apart) in front instead of the
    // plain X window.
    bool wine_front;
  } cases[] = {
      {u"settings_btn", [] -> UiLib::WindowImplBase* { return GetSettingWindow(); },
       u"spell_plus_switch_btn", true, false},
      {u"about_btn", [] -> UiLib::WindowImplBase* { return GetAboutWindow(); },
       u"user_protocol_btn", true, false},
      {u"settings_btn", [] -> UiLib::WindowImplBase* { return GetSettingWindow(); },
       u"spell_plus_switch_btn", false, false},
      {u"settings_btn", [] -> UiLib::WindowImplBase* { return GetSettingWindow(); },
       u"spell_plus_switch_btn", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << UiLib::CUiString(c.entry).ToUtf8()
                                      << (c.through_x ? ", X keyboard" : ", SendInput")
                                      << (c.wine_front ? ", Wine window in front" : ""));
    std::unique_ptr<FrontThread> wine_front;
    if (c.wine_front) {
      wine_front = std::make_unique<FrontThread>();
      ASSERT_TRUE(testing::WaitFor("the other thread's window in front", seconds(5), [&] {
        PumpEngine();
        return wine_front->hwnd() != nullptr && GetForegroundWindow() == wine_front->hwnd();
      }));
    } else {
      ASSERT_TRUE(testing::WaitFor("the other application with the X focus", seconds(5), [&] {
        PumpEngine();
        return x.FrontTakesFocus({420, 120, 820, 420});
      }));
    }
    ConfigMenuWindow& menu = Show({40, 60});
    ASSERT_TRUE(windowstest::ClickUntil(menu, c.entry, [&] {
      return c.window() != nullptr && IsWindowVisible(c.window()->GetHWND());
    }));
    UiLib::WindowImplBase* window = c.window();
    HWND hwnd = window->GetHWND();
    EXPECT_TRUE(testing::WaitFor("the window's first control focused", seconds(5),
                                 [&] {
                                   PumpEngine();
                                   UiLib::CControlUI* focus = window->GetPaintManager().GetFocus();
                                   return focus != nullptr && focus->GetName() == c.first_control;
                                 }))
        << (window->GetPaintManager().GetFocus() != nullptr
                ? window->GetPaintManager().GetFocus()->GetName().ToUtf8()
                : "no control");
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    const unsigned long x_focus = x.Focus();
    if (c.through_x) {
      x.Key(0xFF1B);
    } else {
      pavoke::testing::SendKey(VK_ESCAPE);
    }
    EXPECT_TRUE(testing::WaitFor("the window closed by Escape", seconds(5),
                                 [&] {
                                   PumpEngine();
                                   return c.window() == nullptr;
                                 }))
        << "the X focus was on " << std::hex << x_focus << ", the other application's is "
        << x.front();
    if (c.window() != nullptr) DestroyWindow(c.window()->GetHWND());
    PumpEngine();
    pavoke::testing::RestPointer();
  }
}

// The input method opens the menu again at once after an entry closed it: its command comes
// as a sent message, before the entry's queued close. The menu shown then stays, and a real
// click on its entry acts.
TEST_F(ConfigMenuWindowTest, AMenuOpenedAgainBeforeTheLastOnesCloseTakesTheNextClick) {
  ConfigMenuWindow& first = Show({40, 60});
  ASSERT_TRUE(windowstest::RealClick(first, u"about_btn"));
  // The queue is run one message at a time up to the click's effect, as a message loop does,
  // and the next show comes right then.
  ASSERT_TRUE(testing::WaitFor("the about window", seconds(10), [&] {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return GetAboutWindow() != nullptr && IsWindowVisible(GetAboutWindow()->GetHWND());
  }));
  const POINT at{40, 60};
  ShowConfigMenuWindow(&at);
  PumpEngine();
  ConfigMenuWindow* again = GetConfigMenuWindow();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(IsWindowVisible(again->GetHWND()));
  ASSERT_TRUE(windowstest::ClickUntil(*again, u"settings_btn", [&] {
    return GetSettingWindow() != nullptr && IsWindowVisible(GetSettingWindow()->GetHWND());
  }));
  EXPECT_TRUE(WaitClosed());
}

TEST_F(ConfigMenuWindowTest144, PicturesTheMenuWithAnUpdateOffered) {
  GetUtilWindow()->setUpdateAvailable(true);
  UpdateCheck::Badge() = true;
  ConfigMenuWindow& menu = Show({40, 60});
  ASSERT_TRUE(testing::WaitFor("the switch at rest", seconds(5), [&] {
    PumpEngine();
    return Switch(menu)->GetProgress() == 100;
  }));
  ASSERT_TRUE(windowstest::Picture(menu, "config_menu_window_update_offered_144"));
}

// What the menu's switch shows of the server's answer to its status query: the answer says
// whether the status bar is shown, an answer without it means hidden, and no answer leaves the
// switch off.
struct StatusQuery {
  const char* what;
  const char* switches;
  bool on;
  // Journalled queries: an unanswered session sends none.
  size_t queries;
};

void PrintTo(const StatusQuery& query, std::ostream* out) { *out << query.what; }

class ConfigMenuWindowStatusQuery : public ::testing::TestWithParam<StatusQuery> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackages());
    ASSERT_TRUE(hub_.Started());
  }
  void TearDown() override {
    DestroyConfigMenuWindow();
    PumpEngine();
  }

  windowstest::CompanionEngine engine_{96};
  windowstest::ServerStandIn server_{GetParam().switches};
  windowstest::HubReports hub_;
};

TEST_P(ConfigMenuWindowStatusQuery, TheSwitchIsOnWhileTheBarIsHidden) {
  const POINT at{40, 60};
  ShowConfigMenuWindow(&at);
  PumpEngine();
  ConfigMenuWindow* menu = GetConfigMenuWindow();
  ASSERT_NE(menu, nullptr);
  auto* sw = dynamic_cast<UiLib::qvSwitchButtonUI*>(
      menu->GetPaintManager().FindControl(u"status_switch_btn"));
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->GetCheck(), GetParam().on);
  const auto queries = server_.Requests(Input::STATUS_SWITCH);
  EXPECT_EQ(queries.size(), GetParam().queries);
  for (const Input& query : queries) EXPECT_FALSE(query.has_status_switch());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfigMenuWindowStatusQuery,
    ::testing::Values(StatusQuery{"shown", "config=status_switch\n", false, 1},
                      StatusQuery{"hidden", "config=\n", true, 1},
                      StatusQuery{"absent", "status_switch_absent=1\n", true, 1},
                      StatusQuery{"unanswered", "garbage=1\n", false, 0}),
    [](const ::testing::TestParamInfo<StatusQuery>& info) { return info.param.what; });

}  // namespace
}  // namespace pavoke::app
