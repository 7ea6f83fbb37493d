// Every kind of engine window as another local process sees it: a program of the test's own
// posts and sends each message number the engine's and the controls' window procedures name,
// the hosted common controls' message ranges and a sample of the system's messages, each with
// lParam 0x10, 0, -1 (wParam alike) and a code address (ExitProcess), to the skin window, the
// edit's own window, the date picker, the tooltip, the combo's drop-down, the window of a windowed
// ActiveX control (the web browser's host is one), the popup shadow, the plain shadow under a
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

#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/UiLib/Animation/animation.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/window/base_shadow_window.h"
#include "ui/controls/activex/activex.h"
#include "ui/controls/combo/combo.h"
#include "ui/controls/combo/combo_wnd.h"
#include "ui/controls/date_time/date_time.h"
#include "ui/controls/date_time/date_time_wnd.h"
#include "ui/controls/edit/edit.h"
#include "ui/controls/shadow/popup_shadow_border.h"
#include "ui/controls/slider/slider_value_wnd.h"
#include "ui/controls/testing/packaged_skin_window.h"
#include "ui/controls/testing/test_com_server.h"
#include "ui/controls/tests/gate/gate_messages.h"
#include "ui/controls/tests/gate/gate_sender.h"

namespace UiLib {
namespace {

using testing::SkinWindow;

// The tests' own OLE control, in its windowed form.
constexpr char16_t kWindowedClsid[] = u"{6B3B7E20-5C1A-4C53-9F1E-7A1D2C3B4A02}";

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="360,300">
  <Font name="DejaVu Sans" size="14" default="true"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF" inset="20,60,20,10" childpadding="8">
    <Edit name="edit" height="26" width="200" text="text" bkcolor="#FFF2F3F5"/>
    <DateTime name="date" height="26" width="200" bkcolor="#FFF2F3F5"/>
    <Button name="tip" height="26" width="80" text="tip" tooltip="a tooltip" bkcolor="#FFDDDDDD"/>
    <Slider name="slider" value="50" width="210" height="20" thumbsize="10,20" bkcolor="#FFE5E6EB" show_value_type="always_show"/>
    <Combo name="combo" width="160" height="26" bkcolor="#FFF5F6F7" itemtextpadding="8,0,8,0">
      <ListLabelElement height="20" text="one"/>
      <ListLabelElement height="20" text="two"/>
    </Combo>
    <ActiveX name="activex" clsid="{6B3B7E20-5C1A-4C53-9F1E-7A1D2C3B4A02}" width="120" height="30"/>
  </VerticalLayout>
</Window>)";

// OLE for the ActiveX control, from before the skin window to after it.
struct OleScope {
  OleScope() : ok(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleScope() {
    if (ok) OleUninitialize();
  }
  bool ok;
};

// Counts the skin window's paints.
class PaintCounter : public CControlUI {
 public:
  void PaintStatusImage(qvr::Canvas*) override { ++paints; }
  void PaintStatusImageGdi(HDC) override { ++paints; }
  int paints = 0;
};

class ForeignMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ole_.ok);
    ASSERT_TRUE(packaged_.HasPackages());
    testing::RegisterInprocServer(kWindowedClsid, pavoke::testing::WinPath(PAVOKE_AXTEST_DLL));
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
    combo_ = wnd_->Find<CComboUI>(u"combo");
    activex_ = wnd_->Find<CActiveXUI>(u"activex");
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(date_, nullptr);
    ASSERT_NE(combo_, nullptr);
    ASSERT_NE(activex_, nullptr);
    border_.Create(hwnd_, false);
    ASSERT_NE(border_.GetShadowWindow(), nullptr);
    // The plain shadow a shadowed skin window stands on; it deletes itself when it goes.
    auto* ui_shadow = new CBaseShadowWindowWnd;
    ui_shadow_ = ui_shadow->CWindowWnd::Create(
        nullptr, u"", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE | WS_EX_LAYERED, 860, 560, 360, 300);
    if (ui_shadow_ == nullptr) delete ui_shadow;
    ASSERT_NE(ui_shadow_, nullptr);
    animation_.Add(1, [this] {
      ++ticks_;
      return true;
    });
    SkinWindow::Pump();
    timer_window_ = Find(u"UiTimerManagerWnd");
    bubble_ = Find(SliderValueWnd::kClassName);
    ASSERT_NE(timer_window_, nullptr);
    ASSERT_NE(bubble_, nullptr);
    activex_window_ = activex_->GetHostWindow();
    ASSERT_NE(activex_window_, nullptr);
    ASSERT_NE(activex_window_, hwnd_);
    scale_ = pm_->GetWindowScale();
    ASSERT_TRUE(sender_.Start(PAVOKE_GATE_SENDER, dir_.path()));
  }

  void TearDown() override {
    border_.DestroyShadowWindow();
    if (IsWindow(ui_shadow_)) DestroyWindow(ui_shadow_);
  }

  static HWND Find(const char16_t* window_class) {
    return static_cast<HWND>(
        pavoke::testing::FindProcessWindow(GetCurrentProcessId(), nullptr, window_class));
  }

  // The transient windows are opened again when a message ended them (a focus change ends
  // the edit, the picker and the combo's drop-down, a mouse move the tooltip). One takes the
  // focus from another, so the one still open is closed first.
  HWND Transient(const std::function<HWND()>& window, const std::function<void()>& open) {
    for (int attempt = 0; attempt < 3 && window() == nullptr; ++attempt) {
      if (combo_->GetDropWindow() != nullptr) {
        combo_->GetDropWindow()->Close();
        pavoke::testing::WaitFor("the drop-down to close", std::chrono::seconds(2), [&] {
          SkinWindow::Pump();
          return combo_->GetDropWindow() == nullptr;
        });
      }
      pm_->SetFocus(nullptr);
      SetForegroundWindow(hwnd_);
      open();
      SkinWindow::Pump();
    }
    return window();
  }
  HWND EditWindow() {
    return Transient([&] { return edit_->GetNativeWindowHandle(); }, [&] { pm_->SetFocus(edit_); });
  }
  HWND Picker() {
    return Transient(
        [&] { return date_->GetEditor() != nullptr ? date_->GetEditor()->GetHWND() : nullptr; },
        [&] { pm_->SetFocus(date_); });
  }
  HWND ComboPopup() {
    return Transient(
        [&] {
          return combo_->GetDropWindow() != nullptr ? combo_->GetDropWindow()->GetHWND() : nullptr;
        },
        [&] { combo_->Activate(); });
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
    if (activex_->GetHostWindow() != activex_window_) return "the ActiveX control lost its window";
    // The combo's elements live in the drop-down while it is open and come back when it goes.
    CComboWnd* drop = combo_->GetDropWindow();
    CPaintManagerUI* items_manager = drop != nullptr ? &drop->GetPaintManager() : pm_;
    if (combo_->GetCount() != 2 || combo_->GetItemAt(0)->GetManager() != items_manager) {
      return "the combo's elements are lost";
    }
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

  OleScope ole_;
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
  CComboUI* combo_ = nullptr;
  CActiveXUI* activex_ = nullptr;
  HWND activex_window_ = nullptr;
  float scale_ = 0;
  pavoke::testing::TempDir dir_;
  testing::GateSender sender_{[] { SkinWindow::Pump(); }};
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
      {"combo drop-down", [&] { return ComboPopup(); }},
      {"ActiveX window", [&] { return activex_window_; }},
  };
  const std::vector<HWND> lasting = {timer_window_, border_.GetShadowWindow(), bubble_, ui_shadow_,
                                     activex_window_};
  const std::vector<UINT> messages = testing::GateMessages();
  const auto started = std::chrono::steady_clock::now();
  int delivered = 0;
  for (UINT message : messages) {
    for (const Target& target : targets) {
      HWND window = target.window();
      ASSERT_NE(window, nullptr) << target.name << " could not be opened before message "
                                 << message;
      std::fprintf(stderr, "0x%04x to the %s\n", message, target.name);
      ASSERT_TRUE(sender_.Deliver(message, window))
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
              delivered * 8, messages.size(), seconds.count(), sender_.sends_faulted());
}

TEST_F(ForeignMessages, SystemCommandsFromAnotherProcessLeaveTheHelpersStandingAndTheThreadFree) {
  struct Target {
    const char* name;
    std::function<HWND()> window;
  };
  const std::vector<Target> helpers = {
      {"UI-timer window", [&] { return timer_window_; }},
      {"popup shadow", [&] { return border_.GetShadowWindow(); }},
      {"UIShadow window", [&] { return ui_shadow_; }},
      {"slider bubble", [&] { return bubble_; }},
      {"tooltip", [&] { return Tooltip(); }},
      {"combo drop-down", [&] { return ComboPopup(); }},
  };
  const std::vector<HWND> lasting = {timer_window_, border_.GetShadowWindow(), bubble_, ui_shadow_,
                                     activex_window_};
  for (const Target& target : helpers) {
    for (UINT command :
         {UINT{SC_CLOSE}, UINT{SC_MOVE}, UINT{SC_SIZE}, UINT{SC_MINIMIZE}, UINT{SC_MAXIMIZE}}) {
      SCOPED_TRACE(std::string(target.name) + ", command " + std::to_string(command));
      HWND window = target.window();
      ASSERT_NE(window, nullptr);
      // Any process can show a window, and the shell acts on the windows it sees.
      ShowWindow(window, SW_SHOWNOACTIVATE);
      // A modal move or size loop would hold this thread: the sender never hears back.
      ASSERT_TRUE(sender_.SendAsPeer(window, WM_SYSCOMMAND, command, 0)) << "the thread was held";
      EXPECT_TRUE(IsWindow(window)) << "closed";
      EXPECT_FALSE(IsIconic(window));
      EXPECT_FALSE(IsZoomed(window));
      ASSERT_EQ(Broken(lasting), "");
    }
  }
}

}  // namespace
}  // namespace UiLib
