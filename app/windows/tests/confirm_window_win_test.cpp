// The confirmation window run modally by ShowConfirmWindow over an owner window, answered with
// posted clicks from inside its own loop; and the symbol-information window.
// The generated messages and absl come before the Windows headers, whose A/W macros clash.
#include "protocol/commands.pb.h"

#include <absl/strings/escaping.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/windows/confirm_window.h"
#include "app/windows/symbol_auto_transfer_window.h"
#include "app/windows/tests/companion_window.h"
#include "app/windows/tests/hub_reports.h"
#include "app/windows/tests/real_click.h"
#include "app/windows/tests/window_picture.h"
#include "app/windows/tests/x_keyboard.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/window/message_gate.h"
#include "ui/UiLib/Core/window/window_impl_base.h"

namespace pavoke::app {
namespace {

struct Answered {
  int calls = 0;
  bool first = false;
};

void Record(bool first_button, void* context) {
  auto* answered = static_cast<Answered*>(context);
  ++answered->calls;
  answered->first = first_button;
}

// What the timer saw inside the modal loop, and which button it pressed.
struct InsideLoop {
  const char16_t* button = nullptr;
  std::string picture;
  HWND owner = nullptr;
  bool seen = false;
  bool owner_disabled = false;
  std::u16string title;
  std::u16string first_text;
};
InsideLoop* g_inside = nullptr;

void CALLBACK PressWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
  ConfirmWindow* window = GetConfirmWindow();
  if (window == nullptr || !IsWindowVisible(window->GetHWND()) || g_inside->seen) return;
  UiLib::KillProcTimer(nullptr, id);
  g_inside->seen = true;
  g_inside->owner_disabled = !IsWindowEnabled(g_inside->owner);
  UiLib::CPaintManagerUI& pm = window->GetPaintManager();
  g_inside->title = pm.FindControl(u"title_label")->GetText().GetData();
  g_inside->first_text = pm.FindControl(u"first_btn")->GetText().GetData();
  SetWindowPos(window->GetHWND(), nullptr, 600, 40, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!g_inside->picture.empty()) windowstest::Picture(*window, g_inside->picture);
  windowstest::PostClick(*window, g_inside->button);
}

struct Case {
  const char* name;
  const char16_t* button;
  bool with_context;
  int calls;
  bool first;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ConfirmWindowTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.HasPackages());
    owner_ = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 560, 20, 80, 40,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override { DestroyWindow(owner_); }

  windowstest::CompanionEngine engine_{96};
  HWND owner_ = nullptr;
};

TEST_P(ConfirmWindowTest, AnswersThroughTheCallbackAndReturnsAfterClosing) {
  const Case c = GetParam();
  Answered answered;
  InsideLoop inside;
  inside.button = c.button;
  inside.owner = owner_;
  if (std::string(c.name) == "first_button") inside.picture = "confirm_window_smart_spelling";
  g_inside = &inside;
  ConfirmInfo info{u"关闭「智能拼写」",
                   u"关闭后，将无法为你提供更精准的候选推荐",
                   u"关闭",
                   u"取消",
                   &Record,
                   c.with_context ? &answered : nullptr};
  UiLib::SetProcTimer(nullptr, 0, 20, &PressWhenShown);
  // Returns only once the window has closed; a click that never came would time the test out.
  ShowConfirmWindow(owner_, info);
  g_inside = nullptr;

  EXPECT_TRUE(inside.seen);
  EXPECT_TRUE(inside.owner_disabled);
  EXPECT_EQ(inside.title, u"关闭「智能拼写」");
  EXPECT_EQ(inside.first_text, u"关闭");
  EXPECT_EQ(answered.calls, c.calls);
  if (c.calls > 0) {
    EXPECT_EQ(answered.first, c.first);
  }
  EXPECT_EQ(GetConfirmWindow(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

#if PAVOKE_TEST_HOOKS
std::vector<HWND> g_box_owners;

// The question's layout cannot be read, time after time: each time one box on the owner, the
// call returns without an answer, the owner is enabled and no window is kept; once the layout
// reads, the next question shows and is answered.
TEST_F(ConfirmWindowTest, AQuestionWhoseLayoutCannotBeReadFailsAloneAndTheNextOneShows) {
  UiLib::SetLayoutFileReader([](const UiLib::CUiString& name, std::string* bytes) {
    if (name == u"confirm_window.xml") return false;
    return UiLib::ReadResourceFile(name, true, 0.0f, bytes, nullptr);
  });
  UiLib::WindowImplBase::SetMessageBoxForTest(
      [](HWND owner, const char16_t*, const char16_t*, UINT) {
        g_box_owners.push_back(owner);
        return IDOK;
      });
  g_box_owners.clear();
  Answered answered;
  const ConfirmInfo info{u"关闭「智能拼写」",
                         u"关闭后，将无法为你提供更精准的候选推荐",
                         u"关闭",
                         u"取消",
                         &Record,
                         &answered};
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE("press " + std::to_string(press));
    ShowConfirmWindow(owner_, info);
    EXPECT_EQ(g_box_owners, std::vector<HWND>(press, owner_));
    EXPECT_EQ(answered.calls, 0);
    EXPECT_EQ(GetConfirmWindow(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_));
  }
  UiLib::WindowImplBase::SetMessageBoxForTest(nullptr);
  // The engine's own reader again.
  UiLib::SetLayoutFileReader([](const UiLib::CUiString& name, std::string* bytes) {
    return UiLib::ReadResourceFile(name, true, 0.0f, bytes, nullptr);
  });
  InsideLoop inside;
  inside.button = u"first_btn";
  inside.owner = owner_;
  g_inside = &inside;
  UiLib::SetProcTimer(nullptr, 0, 20, &PressWhenShown);
  ShowConfirmWindow(owner_, info);
  g_inside = nullptr;
  EXPECT_TRUE(inside.seen);
  EXPECT_EQ(answered.calls, 1);
  EXPECT_TRUE(answered.first);
  EXPECT_EQ(GetConfirmWindow(), nullptr);
}
#endif

// What the timers saw of the confirmation opened while another application (a plain X window
// of the test's own) held the X input focus.
struct EscapeInsideLoop {
  windowstest::XKeyboard* x = nullptr;
  bool pressed = false;
  bool forced = false;
  std::string focused;
};
EscapeInsideLoop* g_escape = nullptr;

void CALLBACK EscapeWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
  ConfirmWindow* window = GetConfirmWindow();
  if (window == nullptr || !IsWindowVisible(window->GetHWND()) || g_escape->pressed) return;
  UiLib::KillProcTimer(nullptr, id);
  g_escape->pressed = true;
  UiLib::CControlUI* focus = window->GetPaintManager().GetFocus();
  g_escape->focused = focus != nullptr ? focus->GetName().ToUtf8() : "";
  // The real keyboard's Escape, through the X server.
  g_escape->x->Key(0xFF1B);
}

// Closes a window that the key never reached, so that the loop ends and the test fails.
void CALLBACK ForceClose(HWND, UINT, UINT_PTR id, DWORD) {
  UiLib::KillProcTimer(nullptr, id);
  if (ConfirmWindow* window = GetConfirmWindow()) {
    g_escape->forced = true;
    window->Close(1);
  }
}

// The confirmation takes the real keyboard from the application in front as it opens: Escape
// from the keyboard closes it, and its keyboard starts on its first button ("取消").
TEST_F(ConfirmWindowTest, TakesTheKeyboardFromTheApplicationInFront) {
  windowstest::XKeyboard x;
  ASSERT_TRUE(x.Usable());
  ASSERT_TRUE(
      testing::WaitFor("the other application with the X focus", std::chrono::seconds(5), [&] {
        return x.FrontTakesFocus({420, 300, 820, 600});
      }));
  EscapeInsideLoop inside;
  inside.x = &x;
  g_escape = &inside;
  Answered answered;
  ConfirmInfo info{u"关闭「智能拼写」",
                   u"关闭后，将无法为你提供更精准的候选推荐",
                   u"关闭",
                   u"取消",
                   &Record,
                   &answered};
  UiLib::SetProcTimer(nullptr, 0, 20, &EscapeWhenShown);
  UiLib::SetProcTimer(nullptr, 0, testing::ScaledMs(5000), &ForceClose);
  ShowConfirmWindow(owner_, info);
  g_escape = nullptr;
  EXPECT_TRUE(inside.pressed);
  EXPECT_FALSE(inside.forced) << "Escape never reached the confirmation";
  EXPECT_EQ(inside.focused, "second_btn");
  EXPECT_EQ(answered.calls, 0);
  EXPECT_EQ(GetConfirmWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ConfirmWindowTest,
    ::testing::Values(Case{"first_button", u"first_btn", true, 1, true},
                      Case{"second_button", u"second_btn", true, 1, false},
                      Case{"close_button", u"close_btn", true, 0, false},
                      Case{"first_button_no_context", u"first_btn", false, 0, false},
                      Case{"second_button_no_context", u"second_btn", false, 0, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A drag of the card inside the modal loop, step by step on a timer: the press on the text
// goes to the window's move loop, which takes the move and the release from the queue.
struct Drag {
  int phase = 0;
  int ticks = 0;
  HWND hwnd = nullptr;
  RECT before{};
  POINT grab{};
  LRESULT hit = HTNOWHERE;
  bool moved = false;
  std::string picture;
};
Drag* g_drag = nullptr;

void CALLBACK DragWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
  ConfirmWindow* window = GetConfirmWindow();
  if (window == nullptr || !IsWindowVisible(window->GetHWND())) return;
  Drag& d = *g_drag;
  ++d.ticks;
  if (d.phase == 0) {
    d.hwnd = window->GetHWND();
    SetWindowPos(d.hwnd, HWND_TOPMOST, 640, 260, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    GetWindowRect(d.hwnd, &d.before);
    // The line of text in the middle of the card.
    const RECT text = window->GetPaintManager().FindControl(u"content_label")->GetPos();
    d.grab = {d.before.left + (text.left + text.right) / 2,
              d.before.top + (text.top + text.bottom) / 2};
    d.hit = SendMessageW(d.hwnd, WM_NCHITTEST, 0, MAKELPARAM(d.grab.x, d.grab.y));
    SetCursorPos(d.grab.x, d.grab.y);
    d.phase = 1;
    return;
  }
  if (d.phase == 1) {
    if (WindowFromPoint(d.grab) != d.hwnd && d.ticks < 200) return;
    windowstest::SendDrag(40, 30);
    d.phase = 2;
    return;
  }
  RECT now{};
  GetWindowRect(d.hwnd, &now);
  d.moved = now.left != d.before.left || now.top != d.before.top;
  // Moved, or given up after about five seconds: the way back closes the question.
  if (!d.moved && d.ticks < 250) return;
  UiLib::KillProcTimer(nullptr, id);
  windowstest::Picture(*window, d.picture);
  windowstest::PostClick(*window, u"second_btn");
}

class ConfirmWindowDragTest : public ::testing::TestWithParam<int> {};

TEST_P(ConfirmWindowDragTest, MovesWhenItsCardIsDragged) {
  windowstest::CompanionEngine engine(GetParam());
  ASSERT_TRUE(engine.HasPackages());
  HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 560, 220, 80, 40,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  POINT was{};
  GetCursorPos(&was);
  Drag drag;
  drag.picture = "confirm_window_dragged_" + std::to_string(GetParam());
  g_drag = &drag;
  UiLib::SetProcTimer(nullptr, 0, 20, &DragWhenShown);
  ShowConfirmWindow(
      owner, ConfirmInfo{u"关闭「智能拼写」", u"关闭后，将无法为你提供更精准的候选推荐", u"关闭",
                         u"取消", nullptr, nullptr});
  g_drag = nullptr;
  SetCursorPos(was.x, was.y);
  DestroyWindow(owner);
  EXPECT_EQ(drag.hit, HTCAPTION);
  EXPECT_TRUE(drag.moved);
}

INSTANTIATE_TEST_SUITE_P(Scales, ConfirmWindowDragTest, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "dpi_" + std::to_string(info.param);
                         });

// The symbol window shown at a place of its own.
SymbolAutoTransferWindow* ShowSymbolWindow() {
  ShowSymbolAutoTransferWindow();
  SymbolAutoTransferWindow* window = GetSymbolAutoTransferWindow();
  if (window != nullptr) {
    SetWindowPos(window->GetHWND(), nullptr, 40, 420, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return window;
}

TEST(SymbolAutoTransferWindowTest, IsPicturedAt144Dpi) {
  windowstest::CompanionEngine engine(144);
  ASSERT_TRUE(engine.HasPackages());
  windowstest::HubReports hub;
  ASSERT_TRUE(hub.Started());
  SymbolAutoTransferWindow* window = ShowSymbolWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(windowstest::Picture(*window, "symbol_auto_transfer_window_shown_144"));
  DestroyWindow(window->GetHWND());
  windowstest::PumpEngine();
}

TEST(SymbolAutoTransferWindowTest, ShowsOnceClosesWithItsButtonAndIsBuiltAgain) {
  windowstest::CompanionEngine engine(96);
  ASSERT_TRUE(engine.HasPackages());
  windowstest::HubReports hub;
  ASSERT_TRUE(hub.Started());
  SymbolAutoTransferWindow* window = ShowSymbolWindow();
  ASSERT_NE(window, nullptr);
  const HWND first = window->GetHWND();
  // A second show keeps the one window.
  ShowSymbolAutoTransferWindow();
  EXPECT_EQ(GetSymbolAutoTransferWindow(), window);
  ASSERT_TRUE(windowstest::Picture(*window, "symbol_auto_transfer_window_shown"));

  // The strip above the content drags the window; the content takes the mouse.
  RECT frame{};
  GetWindowRect(first, &frame);
  const RECT content = window->GetPaintManager().FindControl(u"content_layout")->GetPos();
  EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0, MAKELPARAM(frame.left + 60, frame.top + 20)),
            HTCAPTION);
  EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0,
                         MAKELPARAM(frame.left + content.left + 10, frame.top + content.top + 10)),
            HTCLIENT);
  EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0, MAKELPARAM(frame.left + 3, frame.top + 20)),
            HTCLIENT);

  // One exposure per window, however often it is shown.
  EXPECT_EQ(hub.Reports(), (std::vector<std::pair<int, int>>{{10, 1}}));

  ASSERT_TRUE(windowstest::PostClick(*window, u"i_know_btn"));
  ASSERT_TRUE(testing::WaitFor("the window closed", std::chrono::seconds(5), [&] {
    windowstest::PumpEngine();
    return GetSymbolAutoTransferWindow() == nullptr;
  }));
  EXPECT_FALSE(IsWindow(first));
  ShowSymbolAutoTransferWindow();
  ASSERT_NE(GetSymbolAutoTransferWindow(), nullptr);
  EXPECT_TRUE(IsWindow(GetSymbolAutoTransferWindow()->GetHWND()));
  EXPECT_EQ(hub.Reports(), (std::vector<std::pair<int, int>>{{10, 1}, {10, 1}}));
  DestroyWindow(GetSymbolAutoTransferWindow()->GetHWND());
  windowstest::PumpEngine();
  EXPECT_EQ(GetSymbolAutoTransferWindow(), nullptr);
}

}  // namespace
}  // namespace pavoke::app
