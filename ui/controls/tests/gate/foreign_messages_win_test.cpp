// Every kind of engine window as another local process sees it: a program of the test's own
// posts and sends each message number the engine's and the controls' window procedures name,
// the hosted common controls' message ranges and a sample of the system's messages, each with
// lParam 0x10, 0, -1 (wParam alike) and a code address (ExitProcess), to the skin window, the
// edit's own window, the date picker, the tooltip, the popup shadow, the plain shadow under a
// shadowed window, the slider's bubble and the UI-timer window. After each, this process still
// runs, the skin window is still its object's, keeps its scale and paints, and the animation still
// ticks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "testing/process_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/UiLib/Animation/animation.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/window/base_shadow_window.h"
#include "ui/controls/date_time/date_time.h"
#include "ui/controls/date_time/date_time_wnd.h"
#include "ui/controls/edit/edit.h"
#include "ui/controls/shadow/popup_shadow_border.h"
#include "ui/controls/slider/slider_value_wnd.h"
#include "ui/controls/testing/packaged_skin_window.h"
#include "ui/controls/tests/gate/gate_channel.h"

namespace UiLib {
namespace {

using testing::GateCommand;
using testing::SkinWindow;

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="360,220">
  <Font name="DejaVu Sans" size="14" default="true"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF" inset="20,60,20,10" childpadding="8">
    <Edit name="edit" height="26" width="200" text="text" bkcolor="#FFF2F3F5"/>
    <DateTime name="date" height="26" width="200" bkcolor="#FFF2F3F5"/>
    <Button name="tip" height="26" width="80" text="tip" tooltip="a tooltip" bkcolor="#FFDDDDDD"/>
    <Slider name="slider" value="50" width="210" height="20" thumbsize="10,20" bkcolor="#FFE5E6EB" show_value_type="always_show"/>
  </VerticalLayout>
</Window>)";

// Counts the skin window's paints.
class PaintCounter : public CControlUI {
 public:
  void PaintStatusImage(qvr::Canvas*) override { ++paints; }
  void PaintStatusImageGdi(HDC) override { ++paints; }
  int paints = 0;
};

// The numbers the engine's and the controls' window procedures name.
std::vector<UINT> NamedMessages() {
  std::vector<UINT> named = {WM_NULL,
                             WM_CREATE,
                             WM_DESTROY,
                             WM_MOVE,
                             WM_SIZE,
                             WM_ACTIVATE,
                             WM_SETFOCUS,
                             WM_KILLFOCUS,
                             WM_SETREDRAW,
                             WM_SETTEXT,
                             WM_GETTEXT,
                             WM_PAINT,
                             WM_CLOSE,
                             WM_QUIT,
                             WM_ERASEBKGND,
                             WM_SETCURSOR,
                             WM_MOUSEACTIVATE,
                             WM_GETMINMAXINFO,
                             WM_WINDOWPOSCHANGING,
                             WM_WINDOWPOSCHANGED,
                             WM_COPYDATA,
                             WM_NOTIFY,
                             WM_CONTEXTMENU,
                             WM_GETOBJECT,
                             WM_NCCREATE,
                             WM_NCDESTROY,
                             WM_NCCALCSIZE,
                             WM_NCHITTEST,
                             WM_NCPAINT,
                             WM_NCACTIVATE,
                             WM_KEYDOWN,
                             WM_KEYUP,
                             WM_CHAR,
                             WM_SYSKEYDOWN,
                             WM_SYSCHAR,
                             WM_COMMAND,
                             WM_SYSCOMMAND,
                             WM_TIMER,
                             0x0118 /* WM_SYSTIMER */,
                             WM_CTLCOLOREDIT,
                             WM_CTLCOLORSTATIC,
                             WM_MOUSEMOVE,
                             WM_LBUTTONDOWN,
                             WM_LBUTTONUP,
                             WM_LBUTTONDBLCLK,
                             WM_RBUTTONDOWN,
                             WM_MOUSEWHEEL,
                             WM_TOUCH,
                             WM_IME_CONTROL,
                             WM_IME_REQUEST,
                             WM_MOUSEHOVER,
                             WM_MOUSELEAVE,
                             WM_PRINT,
                             WM_PRINTCLIENT,
                             WM_DPICHANGED,
                             0x02E2,
                             0x02E3,
                             0x02E4,
                             WM_APP + 1 /* cleanup */,
                             0x2000 + WM_NOTIFY,
                             0x2000 + WM_COMMAND,
                             0x2000 + WM_CTLCOLOREDIT,
                             0x2000 + WM_CTLCOLORSTATIC,
                             3054 /* the shadow owner's paint request */};
  return named;
}

std::vector<UINT> AllMessages() {
  std::set<UINT> all;
  // PAVOKE_GATE_MESSAGES="0x10,0x113" tries only those, to look at one failure at a time.
  char16_t only[512] = {};
  if (GetEnvironmentVariableW(u"PAVOKE_GATE_MESSAGES", only, 512) != 0) {
    const std::string text(only, only + std::char_traits<char16_t>::length(only));
    for (size_t at = 0; at < text.size();) {
      size_t used = 0;
      all.insert(static_cast<UINT>(std::stoul(text.substr(at), &used, 0)));
      at += used + 1;
    }
    return {all.begin(), all.end()};
  }
  for (UINT m : NamedMessages()) all.insert(m);
  for (UINT m = EM_GETSEL; m <= 0x00DA; ++m) all.insert(m);            // the edit's own
  for (UINT m = WM_USER + 1; m <= WM_USER + 0x40; ++m) all.insert(m);  // TTM_*
  for (UINT m = 0x1000; m <= 0x1010; ++m) all.insert(m);               // DTM_*, MCM_*
  for (UINT m = 0x2001; m <= 0x200C; ++m) all.insert(m);               // CCM_*
  for (UINT m = WM_NULL; m <= WM_USER; m += 5) all.insert(m);          // the system's, sampled
  return {all.begin(), all.end()};
}

class ForeignMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(packaged_.HasPackages());
    hwnd_ = packaged_.Open(kLayout, {860, 560});
    ASSERT_NE(hwnd_, nullptr);
    wnd_ = &packaged_.window();
    pm_ = &wnd_->GetPaintManager();
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    auto* root = static_cast<CContainerUI*>(wnd_->Find(u"root")->GetInterface(u"Container"));
    ASSERT_NE(root, nullptr);
    counter_ = new PaintCounter;
    counter_->SetFixedWidth(20);
    counter_->SetFixedHeight(10);
    root->Add(counter_);
    edit_ = wnd_->Find<CEditUI>(u"edit");
    date_ = wnd_->Find<CDateTimeUI>(u"date");
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(date_, nullptr);
    border_.Create(hwnd_, false);
    ASSERT_NE(border_.GetShadowWindow(), nullptr);
    // The plain shadow a shadowed skin window stands on; it deletes itself when it goes.
    auto* ui_shadow = new CBaseShadowWindowWnd;
    ui_shadow_ = ui_shadow->CWindowWnd::Create(
        nullptr, u"", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE | WS_EX_LAYERED, 860, 560, 360, 220);
    if (ui_shadow_ == nullptr) delete ui_shadow;
    ASSERT_NE(ui_shadow_, nullptr);
    animation_.Add(1, [this] {
      ++ticks_;
      return true;
    });
    SkinWindow::Pump();
    const uint32_t pid = GetCurrentProcessId();
    timer_window_ = Find(u"UiTimerManagerWnd");
    bubble_ = Find(SliderValueWnd::kClassName);
    ASSERT_NE(timer_window_, nullptr);
    ASSERT_NE(bubble_, nullptr);
    scale_ = pm_->GetWindowScale();

    section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(GateCommand), testing::GateName(u"Section", pid).c_str());
    go_ = CreateEventW(nullptr, FALSE, FALSE, testing::GateName(u"Go", pid).c_str());
    done_ = CreateEventW(nullptr, FALSE, FALSE, testing::GateName(u"Done", pid).c_str());
    ASSERT_NE(section_, nullptr);
    command_ = static_cast<GateCommand*>(
        MapViewOfFile(section_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(GateCommand)));
    ASSERT_NE(command_, nullptr);
    const auto program = dir_.path() / "GateSender.exe";
    std::filesystem::copy_file(PAVOKE_GATE_SENDER, program);
    const std::string number = std::to_string(pid);
    SetEnvironmentVariableW(u"PAVOKE_GATE_HOST",
                            std::u16string(number.begin(), number.end()).c_str());
    ASSERT_TRUE(pavoke::testing::StartProgram(pavoke::testing::WinPath(program), &sender_));
    SetEnvironmentVariableW(u"PAVOKE_GATE_HOST", nullptr);
  }

  void TearDown() override {
    if (command_ != nullptr && sender_.process != nullptr) {
      command_->quit = 1;
      SetEvent(go_);
      if (WaitForSingleObject(sender_.process, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(sender_.process, 1);
      }
    }
    if (command_ != nullptr) UnmapViewOfFile(command_);
    for (HANDLE h : {section_, go_, done_}) {
      if (h != nullptr) CloseHandle(h);
    }
    border_.DestroyShadowWindow();
    if (IsWindow(ui_shadow_)) DestroyWindow(ui_shadow_);
  }

  static HWND Find(const char16_t* window_class) {
    return static_cast<HWND>(
        pavoke::testing::FindProcessWindow(GetCurrentProcessId(), nullptr, window_class));
  }

  // The transient windows are opened again when a message ended them (a focus change ends
  // the edit and the picker, a mouse move the tooltip).
  HWND EditWindow() {
    if (edit_->GetNativeWindowHandle() == nullptr) {
      pm_->SetFocus(nullptr);
      SetForegroundWindow(hwnd_);
      pm_->SetFocus(edit_);
      SkinWindow::Pump();
    }
    return edit_->GetNativeWindowHandle();
  }
  HWND Picker() {
    if (date_->GetEditor() == nullptr) {
      pm_->SetFocus(nullptr);
      SetForegroundWindow(hwnd_);
      pm_->SetFocus(date_);
      SkinWindow::Pump();
    }
    return date_->GetEditor() != nullptr ? date_->GetEditor()->GetHWND() : nullptr;
  }
  HWND Tooltip() {
    HWND tip = Find(TOOLTIPS_CLASSW);
    if (tip != nullptr) return tip;
    const RECT r = wnd_->Find(u"tip")->GetPos();
    SendMessageW(hwnd_, WM_MOUSEHOVER, 0,
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    SkinWindow::Pump();
    return Find(TOOLTIPS_CLASSW);
  }

  // One message to one window from the sender, posted and sent with each value; false when
  // the sender did not report back.
  bool Deliver(UINT message, HWND target) {
    *command_ = GateCommand{};
    command_->message = message;
    command_->post = 1;
    command_->send = 1;
    command_->target_count = 1;
    command_->targets[0] = reinterpret_cast<uintptr_t>(target);
    const LPARAM code =
        reinterpret_cast<LPARAM>(GetProcAddress(GetModuleHandleW(u"kernel32.dll"), "ExitProcess"));
    // wParam as lParam, but 0 beside the code address: its low bits could name any system
    // command, the shell's close of a visible window among them.
    const LPARAM values[] = {0x10, 0, -1, code};
    const WPARAM wparams[] = {0x10, 0, static_cast<WPARAM>(-1), 0};
    command_->value_count = 4;
    for (int i = 0; i < 4; ++i) {
      command_->values[i] = values[i];
      command_->wparams[i] = static_cast<int64_t>(wparams[i]);
    }
    SetEvent(go_);
    const HANDLE waits[] = {done_, sender_.process};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const DWORD woke = MsgWaitForMultipleObjects(2, waits, FALSE, 1000, QS_ALLINPUT);
      if (woke == WAIT_OBJECT_0) break;
      if (woke == WAIT_OBJECT_0 + 1) return false;
      SkinWindow::Pump();
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    // What was posted runs now.
    SkinWindow::Pump();
    return true;
  }

  // What must hold after any message: empty when it does.
  std::string Broken(const std::vector<HWND>& lasting) {
    if (!IsWindow(hwnd_)) return "the skin window is gone";
    if (CWindowWnd::FindWindowObject(hwnd_) != wnd_) return "the skin window lost its object";
    if (pm_->GetWindowScale() != scale_) {
      return "the skin window's scale became " + std::to_string(pm_->GetWindowScale());
    }
    for (HWND w : lasting) {
      if (!IsWindow(w)) return "a lasting window is gone";
    }
    if (Find(u"UiTimerManagerWnd") != timer_window_) return "the timer window is gone";
    if (!IsWindowVisible(hwnd_)) return "the skin window is hidden";
    const int before = counter_->paints;
    counter_->Invalidate();
    UpdateWindow(hwnd_);
    if (counter_->paints == before) {
      const RECT r = counter_->GetPos();
      return "the skin window no longer paints (counter at " + std::to_string(r.left) + "," +
             std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ", " + std::to_string(counter_->paints) + " paints)";
    }
    return {};
  }

  bool Ticks() {
    const int before = ticks_;
    return pavoke::testing::WaitFor("the animation", std::chrono::seconds(3), [&] {
      SkinWindow::Pump();
      return ticks_ > before;
    });
  }

  testing::PackagedSkinWindow packaged_;
  SkinWindow* wnd_ = nullptr;
  CPaintManagerUI* pm_ = nullptr;
  HWND hwnd_ = nullptr;
  PaintCounter* counter_ = nullptr;
  CEditUI* edit_ = nullptr;
  CDateTimeUI* date_ = nullptr;
  CPopupShadowBorder border_;
  AnimationManager animation_;
  int ticks_ = 0;
  HWND timer_window_ = nullptr;
  HWND bubble_ = nullptr;
  HWND ui_shadow_ = nullptr;
  float scale_ = 0;
  pavoke::testing::TempDir dir_;
  pavoke::testing::StartedProcess sender_;
  HANDLE section_ = nullptr;
  HANDLE go_ = nullptr;
  HANDLE done_ = nullptr;
  GateCommand* command_ = nullptr;
};

TEST_F(ForeignMessages, NoMessageFromAnotherProcessEndsCorruptsOrStopsTheProgram) {
  struct Target {
    const char* name;
    std::function<HWND()> window;
  };
  const std::vector<Target> targets = {
      {"skin window", [&] { return hwnd_; }},
      {"UI-timer window", [&] { return timer_window_; }},
      {"popup shadow", [&] { return border_.GetShadowWindow(); }},
      {"UIShadow window", [&] { return ui_shadow_; }},
      {"slider bubble", [&] { return bubble_; }},
      {"edit window", [&] { return EditWindow(); }},
      {"date picker", [&] { return Picker(); }},
      {"tooltip", [&] { return Tooltip(); }},
  };
  const std::vector<HWND> lasting = {timer_window_, border_.GetShadowWindow(), bubble_, ui_shadow_};
  const auto started = std::chrono::steady_clock::now();
  int delivered = 0;
  for (UINT message : AllMessages()) {
    for (const Target& target : targets) {
      HWND window = target.window();
      ASSERT_NE(window, nullptr) << target.name << " could not be opened before message "
                                 << message;
      std::fprintf(stderr, "0x%04x to the %s\n", message, target.name);
      ASSERT_TRUE(Deliver(message, window))
          << "the sender did not report back: message " << message << " to the " << target.name;
      ++delivered;
      const std::string broken = Broken(lasting);
      ASSERT_EQ(broken, "") << "after message 0x" << std::hex << message << " to the "
                            << target.name;
    }
    ASSERT_TRUE(Ticks()) << "the animation stopped after message 0x" << std::hex << message;
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
  std::printf("%d deliveries of %zu messages in %.1f s, %u sends faulted in the sender\n",
              delivered * 8, AllMessages().size(), seconds.count(), command_->sends_faulted);
}

}  // namespace
}  // namespace UiLib
