// The settings window shown by ShowSettingWindow against the converter-server stand-in on the
// real pipe, clicked with the system's mouse input: what it shows of the server's options and
// what each click sends, read from the stand-in's journal, with the renderer messages and the
// reports beside them.
// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

// Before the Windows headers too, whose A/W macros clash with its names.
#include <absl/strings/escaping.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/event/event_center.h"
#include "app/hub/util_window.h"
#include "app/hub/tests/renderer_peer.h"
#include "app/report/stat_report.h"
#include "app/windows/confirm_window.h"
#include "app/windows/debug_window.h"
#include "app/windows/setting_window.h"
#include "app/windows/switch_button.h"
#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/hub_reports.h"
#include "app/windows/tests/real_click.h"
#include "app/windows/tests/server_stand_in.h"
#include "app/windows/tests/window_picture.h"
#include "app/windows/tests/x_keyboard.h"
#include "testing/pixel_probe.h"
#include "testing/wait.h"
#include "ui/LumoComponents/src/dialogs/common_dialog.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/text_view/text_view.h"
#include "ui/UiLib/Core/window/message_gate.h"

namespace pavoke::app {
namespace {

using sorq::commands::Input;
using sorq::commands::Output;
using UiLib::qvSwitchButtonUI;

constexpr POINT kPlace{700, 440};
// Where the window, half as big again, stays on the screen.
constexpr POINT kPlace144{460, 200};

// The option controls and the Output field each shows.
struct Shown {
  const char16_t* name;
  const char* field;
  // On while the field is off: the field says the status bar is shown, the switch hides it.
  bool inverse = false;
};
constexpr Shown kShown[] = {
    {u"symbol_transfer_switch_btn", "symbol_transfer"},
    {u"symbol_pair_switch_btn", "symbol_pair"},
    {u"hide_status_bar_switch_btn", "status_switch", true},
    {u"ch_en_radio_btn", "ch_en_switch"},
    {u"half_full_radio_btn", "half_full_switch"},
    {u"use_en_punctuation_radio_btn", "use_en_punctuation_switch"},
    {u"minus_equal_radio_btn", "minus_equal_switch"},
    {u"left_right_square_radio_btn", "left_right_square_switch"},
    {u"comma_period_btn", "comma_period_switch"},
    {u"shift_tab_radio_btn", "shift_tab_switch"},
    {u"spell_plus_switch_btn", "spell_plus_switch"},
};

// Counts the menu's event 7, which the window hears in the same dispatch.
class StatusBarEvents : public EventHandler {
 public:
  StatusBarEvents() {
    EventCenter::getInstance()->regEventProc(registrations_, kEventStatusBarSwitched, this);
  }
  ~StatusBarEvents() override { unregEvents(registrations_); }
  void eventProc(int32_t, int64_t, EventParam*) override { ++count; }
  int count = 0;

 private:
  EventRegList registrations_;
};

class SettingWindowTest : public ::testing::Test {
 protected:
  explicit SettingWindowTest(int dpi = 96) : engine_(dpi) {}
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackages());
    GetCursorPos(&pointer_);
    hubtest::RendererMessages().clear();
  }
  void TearDown() override {
    if (SettingWindow* window = GetSettingWindow()) DestroyWindow(window->GetHWND());
    if (DebugWindow* window = GetDebugWindow()) DestroyWindow(window->GetHWND());
    if (renderer_ != nullptr) DestroyWindow(renderer_);
    windowstest::PumpEngine();
    SetCursorPos(pointer_.x, pointer_.y);
  }

  SettingWindow& Show() {
    ShowSettingWindow();
    SettingWindow* window = GetSettingWindow();
    EXPECT_NE(window, nullptr);
    windowstest::PlaceOnTop(window->GetHWND(), kPlace);
    windowstest::PumpEngine();
    return *window;
  }
  // The hub's input-method peer: a window of ours that records the renderer messages.
  void BecomeThePeer() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = hubtest::RendererPeerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"SettingTestRenderer";
    RegisterClassW(&wc);
    renderer_ = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                wc.hInstance, nullptr);
    COPYDATASTRUCT peer{1, 0, nullptr};
    SendMessageW(GetUtilWindow()->GetHWND(), WM_COPYDATA, reinterpret_cast<WPARAM>(renderer_),
                 reinterpret_cast<LPARAM>(&peer));
  }
  template <typename T>
  T* Find(SettingWindow& window, const char16_t* name) {
    return dynamic_cast<T*>(window.GetPaintManager().FindControl(name));
  }
  bool Checked(SettingWindow& window, const char16_t* name) {
    if (auto* sw = Find<qvSwitchButtonUI>(window, name)) return sw->GetCheck();
    auto* box = Find<UiLib::CCheckBoxUI>(window, name);
    return box != nullptr && box->GetCheck();
  }
  // Clicks with the real mouse and waits until the journal holds `requests` requests.
  void ClickUntil(SettingWindow& window, const char16_t* name,
                  const windowstest::ServerStandIn& server, size_t requests) {
    ASSERT_TRUE(windowstest::ClickUntil(window, name,
                                        [&] { return server.Requests().size() >= requests; }));
  }
  // Clicks with the real mouse and runs what follows until `done` holds.
  template <typename Done>
  void ClickAndWait(SettingWindow& window, const char16_t* name, Done done) {
    ASSERT_TRUE(windowstest::ClickUntil(window, name, done));
  }
  void WaitAtRest(SettingWindow& window) {
    ASSERT_TRUE(testing::WaitFor("the switches at rest", std::chrono::seconds(5), [&] {
      windowstest::PumpEngine();
      for (const Shown& s : kShown) {
        auto* sw = Find<qvSwitchButtonUI>(window, s.name);
        if (sw != nullptr && sw->GetProgress() != 100) return false;
      }
      return true;
    }));
  }
  // How dark the words about each option are drawn: the label of a switch's row, the text of
  // a check box (right of its box) and the key beside it; with whether they are enabled.
  struct Ink {
    const char16_t* option;
    int darkest;
    bool enabled;
  };
  std::vector<Ink> OptionInk(SettingWindow& window) {
    std::vector<Ink> inks;
    const testing::PixelView pixels = windowstest::PaintedPixels(window);
    EXPECT_NE(pixels.pixels, nullptr);
    for (const char16_t* name : {u"spell_plus_switch_btn", u"symbol_pair_switch_btn",
                                 u"hide_status_bar_switch_btn", u"ch_en_radio_btn"}) {
      UiLib::CControlUI* control = window.GetPaintManager().FindControl(name);
      auto* row = dynamic_cast<UiLib::CContainerUI*>(control->GetParent());
      UiLib::CControlUI* words = row->GetItemAt(0);
      RECT at = words->GetPos();
      if (auto* box = dynamic_cast<UiLib::CCheckBoxUI*>(words)) {
        at.left += box->GetTextPadding().left;
        UiLib::CControlUI* key = row->GetItemAt(1);
        inks.push_back({name, windowstest::DarkestIn(pixels, key->GetPos()), key->IsEnabled()});
      }
      inks.push_back({name, windowstest::DarkestIn(pixels, at), words->IsEnabled()});
    }
    return inks;
  }
  static bool Field(const Input& input, const char* field) {
    const auto* descriptor = Input::descriptor()->FindFieldByName(field);
    return input.GetReflection()->HasField(input, descriptor) &&
           input.GetReflection()->GetBool(input, descriptor);
  }
  static bool HasField(const Input& input, const char* field) {
    return input.GetReflection()->HasField(input, Input::descriptor()->FindFieldByName(field));
  }

  windowstest::CompanionEngine engine_;
  POINT pointer_{};
  HWND renderer_ = nullptr;
};

// The same at 144 DPI, for the pictures at that scale.
class SettingWindowTest144 : public SettingWindowTest {
 protected:
  SettingWindowTest144() : SettingWindowTest(144) {}
};

TEST_F(SettingWindowTest, OpensWithTheServersOptionsReadOnce) {
  windowstest::ServerStandIn server(
      "config=symbol_pair,status_switch,ch_en_switch,minus_equal_switch,comma_period_switch,"
      "spell_plus_switch\n");
  // The hub's account number, the largest there is, shown in full.
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_UIN", u"18446744073709551615");
  windowstest::HubReports hub;
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_UIN", nullptr);
  ASSERT_TRUE(hub.Started());
  SettingWindow& window = Show();
  EXPECT_TRUE(window.configRead());
  EXPECT_EQ(server.Requests(Input::GET_ALL_CONFIG).size(), 1u);
  WaitAtRest(window);
  const std::vector<std::string> on = {"symbol_pair",         "status_switch",
                                       "ch_en_switch",        "minus_equal_switch",
                                       "comma_period_switch", "spell_plus_switch"};
  for (const Shown& s : kShown) {
    bool want = false;
    for (const auto& field : on) want = want || field == s.field;
    EXPECT_EQ(Checked(window, s.name), want != s.inverse) << s.field;
    EXPECT_TRUE(window.GetPaintManager().FindControl(s.name)->IsEnabled()) << s.field;
  }
  EXPECT_FALSE(window.GetPaintManager().FindControl(u"read_error_label")->IsVisible());
  for (const Ink& ink : OptionInk(window)) {
    EXPECT_TRUE(ink.enabled) << UiLib::CUiString(ink.option).ToUtf8();
    EXPECT_LT(ink.darkest, 0x80) << UiLib::CUiString(ink.option).ToUtf8();
  }
  ASSERT_TRUE(windowstest::Picture(window, "setting_window_read"));
  // A second show brings the same window forward without reading again.
  ShowSettingWindow();
  EXPECT_EQ(GetSettingWindow(), &window);
  EXPECT_EQ(server.Requests(Input::GET_ALL_CONFIG).size(), 1u);
  ClickAndWait(window, u"uin_btn", [&] {
    auto* uin = Find<UiLib::CTextViewUI>(window, u"uin_text");
    return uin != nullptr && uin->GetText().ToUtf8() == "18446744073709551615";
  });
  EXPECT_EQ(hub.Reports(), (std::vector<std::pair<int, int>>{{9, 1}}));
}

// Tab from the keyboard visits every shown tab stop of the window, once a round, and nothing
// else: not the blank developer hot spots, not the empty account text, until it shows the
// number.
TEST_F(SettingWindowTest, TabFromTheKeyboardVisitsOnlyShownControls) {
  windowstest::ServerStandIn server("config=comma_period_switch\n");
  windowstest::HubReports hub;
  ASSERT_TRUE(hub.Started());
  windowstest::XKeyboard x;
  ASSERT_TRUE(x.Usable());
  SettingWindow& window = Show();
  UiLib::CPaintManagerUI& pm = window.GetPaintManager();
  ASSERT_TRUE(testing::WaitFor("the window with the X input focus", std::chrono::seconds(5), [&] {
    windowstest::PumpEngine();
    return pm.GetFocus() != nullptr &&
           x.Focus() == windowstest::XKeyboard::WindowOf(window.GetHWND());
  }));
  std::set<UiLib::CControlUI*> stops;
  pm.GetRoot()->FindControl(
      [](UiLib::CControlUI* control, void* data) -> UiLib::CControlUI* {
        if (control->IsTabStop()) static_cast<std::set<UiLib::CControlUI*>*>(data)->insert(control);
        return nullptr;
      },
      &stops,
      UiLib::kFindVisible | UiLib::kFindEnabled | UiLib::kFindTabSearch | UiLib::kFindMeFirst);
  for (const char16_t* blank : {u"uin_btn", u"report_btn", u"dict_btn", u"uin_text"}) {
    UiLib::CControlUI* control = pm.FindControl(blank);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsVisible());
    EXPECT_EQ(stops.count(control), 0u) << UiLib::CUiString(blank).ToUtf8();
  }
  ASSERT_GT(stops.size(), 10u);
  std::set<UiLib::CControlUI*> visited;
  for (size_t press = 0; press < stops.size(); ++press) {
    UiLib::CControlUI* before = pm.GetFocus();
    x.Key(0xFF09);
    ASSERT_TRUE(testing::WaitFor("the focus moved by Tab", std::chrono::seconds(5),
                                 [&] {
                                   windowstest::PumpEngine();
                                   return pm.GetFocus() != before && pm.GetFocus() != nullptr;
                                 }))
        << "press " << press;
    UiLib::CControlUI* now = pm.GetFocus();
    EXPECT_TRUE(now->IsShown()) << now->GetName().ToUtf8();
    EXPECT_EQ(stops.count(now), 1u) << now->GetName().ToUtf8();
    visited.insert(now);
  }
  EXPECT_EQ(visited, stops);
  // The account number shown, its text is there for the keyboard too.
  auto* uin = Find<UiLib::CTextViewUI>(window, u"uin_text");
  ClickAndWait(window, u"uin_btn", [&] { return !uin->GetText().IsEmpty(); });
  EXPECT_TRUE(uin->IsShown());
  EXPECT_TRUE(uin->IsTabStop());
}

// One click of the table: the control, the command and field it sends with the value, the
// report, and the renderer message that follows (code 0: none).
struct Click {
  const char16_t* name;
  Input::CommandType command;
  const char* field;
  bool value;
  int action;
  WPARAM renderer_code;
};

TEST_F(SettingWindowTest, EachClickSendsItsCommandWithTheNewValue) {
  // Every option off, so the status bar hidden, but the "," and "." paging.
  windowstest::ServerStandIn server("config=comma_period_switch\n");
  windowstest::HubReports hub;
  ASSERT_TRUE(hub.Started());
  BecomeThePeer();
  SettingWindow& window = Show();
  const Click clicks[] = {
      {u"symbol_transfer_switch_btn", Input::IS_SYMBOL_TRANSFER, "is_symbol_transfer", true, 5, 0},
      {u"symbol_transfer_switch_btn", Input::IS_SYMBOL_TRANSFER, "is_symbol_transfer", false, 6, 0},
      {u"symbol_pair_switch_btn", Input::IS_SYMBOL_PAIR, "is_symbol_pair", true, 7, 0},
      {u"symbol_pair_switch_btn", Input::IS_SYMBOL_PAIR, "is_symbol_pair", false, 8, 0},
      {u"ch_en_radio_btn", Input::CH_EN_SWITCH, "ch_en_switch", true, 11, 10},
      {u"ch_en_radio_btn", Input::CH_EN_SWITCH, "ch_en_switch", false, 12, 10},
      {u"half_full_radio_btn", Input::HALF_FULL_SWITCH, "half_full_switch", true, 13, 10},
      {u"use_en_punctuation_radio_btn", Input::USE_EN_PUNCTUATION_SWITCH,
       "use_en_punctuation_switch", true, 15, 10},
      {u"minus_equal_radio_btn", Input::MINUS_EQUAL_SWITCH, "minus_equal_switch", true, 17, 0},
      {u"minus_equal_radio_btn", Input::MINUS_EQUAL_SWITCH, "minus_equal_switch", false, 18, 0},
      {u"left_right_square_radio_btn", Input::LEFT_RIGHT_SQUARE_SWITCH, "left_right_square_switch",
       true, 19, 0},
      {u"comma_period_btn", Input::COMMA_PERIOD_SWITCH, "comma_period_switch", false, 22, 0},
      {u"comma_period_btn", Input::COMMA_PERIOD_SWITCH, "comma_period_switch", true, 21, 0},
      {u"shift_tab_radio_btn", Input::SHIFT_TAB_SWITCH, "shift_tab_switch", true, 23, 0},
      {u"shift_tab_radio_btn", Input::SHIFT_TAB_SWITCH, "shift_tab_switch", false, 24, 0},
      // The status bar is hidden: the first click shows it, the second hides it again and
      // says "not shown".
      {u"hide_status_bar_switch_btn", Input::STATUS_SWITCH, "status_switch", true, 33, 9},
      {u"hide_status_bar_switch_btn", Input::STATUS_SWITCH, "status_switch", false, 34, 9},
  };
  std::vector<std::pair<int, int>> reports = {{9, 1}};
  for (const Click& c : clicks) {
    SCOPED_TRACE(std::string(c.field) + (c.value ? " on" : " off"));
    const size_t before = server.Requests().size();
    const size_t renderer_before = hubtest::RendererMessages().size();
    ClickUntil(window, c.name, server, before + 1);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().type(), c.command);
    EXPECT_TRUE(HasField(requests.back(), c.field));
    EXPECT_EQ(Field(requests.back(), c.field), c.value);
    // The control shows the new state once the click is through; the status-bar switch is
    // on while the bar is not shown.
    const bool checked = c.command == Input::STATUS_SWITCH ? !c.value : c.value;
    ASSERT_TRUE(testing::WaitFor("the control's new state", std::chrono::seconds(5), [&] {
      windowstest::PumpEngine();
      return Checked(window, c.name) == checked;
    }));
    reports.emplace_back(9, c.action);
    EXPECT_EQ(hub.Reports(), reports);
    if (c.renderer_code == 0) {
      EXPECT_EQ(hubtest::RendererMessages().size(), renderer_before);
    } else {
      ASSERT_EQ(hubtest::RendererMessages().size(), renderer_before + 1);
      EXPECT_EQ(hubtest::RendererMessages().back().code, c.renderer_code);
      // The status message carries the new state; the refresh carries 0.
      EXPECT_EQ(hubtest::RendererMessages().back().value, c.renderer_code == 9 && c.value ? 1 : 0);
    }
  }
  // The stand-in now holds what was clicked: a new window reads it back.
  DestroyWindow(window.GetHWND());
  windowstest::PumpEngine();
  ASSERT_EQ(GetSettingWindow(), nullptr);
  SettingWindow& again = Show();
  for (const char16_t* name :
       {u"half_full_radio_btn", u"use_en_punctuation_radio_btn", u"left_right_square_radio_btn",
        u"comma_period_btn", u"hide_status_bar_switch_btn"}) {
    EXPECT_TRUE(Checked(again, name)) << UiLib::CUiString(name).ToUtf8();
  }
  for (const char16_t* name : {u"symbol_transfer_switch_btn", u"ch_en_radio_btn",
                               u"minus_equal_radio_btn", u"shift_tab_radio_btn"}) {
    EXPECT_FALSE(Checked(again, name)) << UiLib::CUiString(name).ToUtf8();
  }
}

// The confirmation's button that a timer presses with the real mouse inside the modal loop.
const char16_t* g_answer = nullptr;
bool g_confirm_seen = false;

void CALLBACK AnswerWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
  ConfirmWindow* confirm = GetConfirmWindow();
  if (confirm == nullptr || !IsWindowVisible(confirm->GetHWND()) || g_confirm_seen) return;
  UiLib::KillProcTimer(nullptr, id);
  g_confirm_seen = true;
  windowstest::PlaceOnTop(confirm->GetHWND(), {120, 120});
  windowstest::PumpEngine();
  windowstest::Picture(*confirm, "setting_window_spell_plus_confirm");
  windowstest::RealClick(*confirm, g_answer);
}

TEST_F(SettingWindowTest, SmartSpellingGoesOffOnlyThroughTheConfirmation) {
  windowstest::ServerStandIn server("config=\n");
  windowstest::HubReports hub;
  ASSERT_TRUE(hub.Started());
  SettingWindow& window = Show();
  const auto sent = [&] { return server.Requests(Input::SPELL_PLUS_SWITCH); };

  // On at once, without a question.
  ClickAndWait(window, u"spell_plus_switch_btn", [&] { return sent().size() == 1; });
  EXPECT_TRUE(sent().back().spell_plus_switch());
  EXPECT_TRUE(Checked(window, u"spell_plus_switch_btn"));
  EXPECT_EQ(GetConfirmWindow(), nullptr);

  // Off asks first; "取消" leaves it on and sends nothing, yet reports.
  g_answer = u"second_btn";
  g_confirm_seen = false;
  UiLib::SetProcTimer(nullptr, 0, 20, &AnswerWhenShown);
  ClickAndWait(window, u"spell_plus_switch_btn",
               [&] { return g_confirm_seen && GetConfirmWindow() == nullptr; });
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_TRUE(Checked(window, u"spell_plus_switch_btn"));
  EXPECT_TRUE(IsWindowEnabled(window.GetHWND()));

  // "关闭" turns it off and sends false.
  g_answer = u"first_btn";
  g_confirm_seen = false;
  UiLib::SetProcTimer(nullptr, 0, 20, &AnswerWhenShown);
  ClickAndWait(window, u"spell_plus_switch_btn",
               [&] { return g_confirm_seen && GetConfirmWindow() == nullptr; });
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_FALSE(sent().back().spell_plus_switch());
  EXPECT_TRUE(sent().back().has_spell_plus_switch());
  EXPECT_FALSE(Checked(window, u"spell_plus_switch_btn"));
  EXPECT_EQ(hub.Reports(),
            (std::vector<std::pair<int, int>>{{9, 1}, {9, 38}, {9, 39}, {19, 39}, {9, 39}}));
}

TEST_F(SettingWindowTest, TheMenusStatusToggleFlipsTheSwitchAndSendsNothing) {
  // The status bar hidden.
  windowstest::ServerStandIn server("config=\n");
  SettingWindow& window = Show();
  ASSERT_TRUE(Checked(window, u"hide_status_bar_switch_btn"));
  const size_t requests = server.Requests().size();
  for (bool want : {false, true}) {
    // As the menu posts it after its own toggle.
    EventCenter::getInstance()->postEvent({kEventStatusBarSwitched, 1, nullptr});
    ASSERT_TRUE(testing::WaitFor("event 7", std::chrono::seconds(5), [&] {
      windowstest::PumpEngine();
      return Checked(window, u"hide_status_bar_switch_btn") == want;
    }));
  }
  EXPECT_EQ(server.Requests().size(), requests);
  // Closed, the window no longer hears it.
  DestroyWindow(window.GetHWND());
  windowstest::PumpEngine();
  EventCenter::getInstance()->postEvent({kEventStatusBarSwitched, 1, nullptr});
  windowstest::PumpEngine();
  EXPECT_EQ(GetSettingWindow(), nullptr);
}

TEST_F(SettingWindowTest, UnreadOptionsAreDisabledSaySoAndSendNothing) {
  windowstest::ServerStandIn server("garbage=1\n");
  SettingWindow& window = Show();
  EXPECT_FALSE(window.configRead());
  for (const Shown& s : kShown) {
    EXPECT_FALSE(window.GetPaintManager().FindControl(s.name)->IsEnabled()) << s.field;
    EXPECT_FALSE(Checked(window, s.name)) << s.field;
  }
  UiLib::CControlUI* line = window.GetPaintManager().FindControl(u"read_error_label");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->IsVisible());
  EXPECT_EQ(line->GetText().ToUtf8(), "无法读取输入法设置，请稍后再试");
  // The words about the options are dimmed with them: the window reads as unavailable, not
  // as every option off.
  WaitAtRest(window);
  for (const Ink& ink : OptionInk(window)) {
    EXPECT_FALSE(ink.enabled) << UiLib::CUiString(ink.option).ToUtf8();
    EXPECT_GE(ink.darkest, 0x88) << UiLib::CUiString(ink.option).ToUtf8();
  }
  ASSERT_TRUE(windowstest::Picture(window, "setting_window_unread"));

  // The account number, without a hub window, is 0; it takes a click as before.
  ClickAndWait(window, u"uin_btn", [&] {
    auto* uin = Find<UiLib::CTextViewUI>(window, u"uin_text");
    return uin != nullptr && uin->GetText().ToUtf8() == "0";
  });
  const size_t requests = server.Requests().size();
  for (const Shown& s : kShown) {
    ASSERT_TRUE(windowstest::RealClick(window, s.name)) << s.field;
    windowstest::PumpEngine();
  }
  // Even a click that reaches the window from elsewhere sends nothing.
  for (const Shown& s : kShown) {
    UiLib::UiNotification click;
    click.sType = u"click";
    click.pSender = window.GetPaintManager().FindControl(s.name);
    window.Notify(click);
  }
  windowstest::PumpEngine();
  // Nor does the menu's toggle flip the unread status-bar switch.
  StatusBarEvents seen;
  EventCenter::getInstance()->postEvent({kEventStatusBarSwitched, 1, nullptr});
  ASSERT_TRUE(testing::WaitFor("event 7", std::chrono::seconds(5), [&] {
    windowstest::PumpEngine();
    return seen.count == 1;
  }));
  EXPECT_EQ(server.Requests().size(), requests);
  EXPECT_EQ(GetConfirmWindow(), nullptr);
  for (const Shown& s : kShown) EXPECT_FALSE(Checked(window, s.name)) << s.field;
}

// The owned window of a class, or null.
HWND OwnedWindow(HWND owner, const char16_t* class_name) {
  for (HWND w = FindWindowExW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(class_name), nullptr);
       w != nullptr;
       w = FindWindowExW(nullptr, w, reinterpret_cast<LPCWSTR>(class_name), nullptr)) {
    if (GetWindow(w, GW_OWNER) == owner) return w;
  }
  return nullptr;
}

TEST_F(SettingWindowTest, TheDeveloperButtonsReportAtOnceAndOpenTheDebugWindowWithTheDumps) {
  windowstest::ServerStandIn server("cell_dict_version=7\n");
  SettingWindow& window = Show();

  // Reports go out at once from now on, and a dialog owned by the window says so.
  StatReporter::ReportInstantly() = false;
  HWND dialog = nullptr;
  ClickAndWait(window, u"report_btn", [&] {
    dialog = OwnedWindow(window.GetHWND(), u"LumoDialog");
    return dialog != nullptr && lumo::CommonDialog::FromWindow(dialog) != nullptr;
  });
  EXPECT_TRUE(StatReporter::ReportInstantly());
  lumo::CommonDialog* text_dialog = lumo::CommonDialog::FromWindow(dialog);
  ASSERT_NE(text_dialog, nullptr);
  EXPECT_EQ(text_dialog->GetButtonText(u"primary_button"), u"确定");
  // One answer, and no blank button beside it.
  int shown = 0;
  for (int id :
       {lumo::kDialogButtonPrimary, lumo::kDialogButtonCancel, lumo::kDialogButtonSecondary}) {
    UiLib::CButtonUI* button = text_dialog->GetDialogButton(id);
    if (button == nullptr || !button->IsVisible()) continue;
    ++shown;
    EXPECT_FALSE(button->GetText().IsEmpty()) << "button " << id;
    const RECT at = button->GetPos();
    EXPECT_GT(at.right - at.left, 0) << "button " << id;
  }
  EXPECT_EQ(shown, 1);
  // Made opaque as the screen shows it: the dialog is no layered window, and its GDI text
  // leaves alpha 0 in its own pixels.
  const testing::PixelView drawn = windowstest::PaintedPixels(*text_dialog);
  ASSERT_NE(drawn.pixels, nullptr);
  std::vector<uint32_t> opaque(static_cast<size_t>(drawn.width) * drawn.height);
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      opaque[static_cast<size_t>(y) * drawn.width + x] =
          testing::PixelAt(drawn, x, y) | 0xFF000000u;
    }
  }
  ASSERT_TRUE(testing::WritePng(
      {opaque.data(), drawn.width, drawn.height, static_cast<size_t>(drawn.width) * 4},
      std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" /
          "companion_setting_window_report_dialog.png"));
  DestroyWindow(dialog);
  windowstest::PumpEngine();
  StatReporter::ReportInstantly() = false;

  ClickAndWait(window, u"dict_btn", [&] { return GetDebugWindow() != nullptr; });
  const std::string text = GetDebugWindow()->text();
  EXPECT_EQ(text.find("normal dict next update time = "), 0u) << text;
  EXPECT_NE(text.find("cell dict version = 7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pavoke_base version = 3 id = 101"), std::string::npos) << text;
  EXPECT_NE(text.find("hot dict version = "), std::string::npos) << text;
  EXPECT_EQ(server.Requests(Input::GET_DICT_INFO).size(), 2u);
}

TEST_F(SettingWindowTest144, PicturesTheOptionsItReadAndTheUnreadOnes) {
  {
    windowstest::ServerStandIn server(
        "config=symbol_pair,status_switch,ch_en_switch,minus_equal_switch,spell_plus_switch\n");
    SettingWindow& window = Show();
    windowstest::PlaceOnTop(window.GetHWND(), kPlace144);
    windowstest::PlaceOnTop(window.GetHWND(), kPlace144);
    ASSERT_TRUE(window.configRead());
    WaitAtRest(window);
    ASSERT_TRUE(windowstest::Picture(window, "setting_window_read_144"));
    DestroyWindow(window.GetHWND());
    windowstest::PumpEngine();
  }
  windowstest::ServerStandIn server("garbage=1\n");
  SettingWindow& window = Show();
  windowstest::PlaceOnTop(window.GetHWND(), kPlace144);
  ASSERT_FALSE(window.configRead());
  WaitAtRest(window);
  for (const Ink& ink : OptionInk(window)) {
    EXPECT_GE(ink.darkest, 0x88) << UiLib::CUiString(ink.option).ToUtf8();
  }
  ASSERT_TRUE(windowstest::Picture(window, "setting_window_unread_144"));
}

}  // namespace
}  // namespace pavoke::app
