// The engine started as the program starts it (the engine's package and theme, the program's
// package and theme, the string tables of this test program), and a window of the companion's
// table on the common base: its layout, custom tags, hit testing and focus shadow as the
// table gives them, its notifications recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/windows/base_window.h"
#include "app/windows/window_specs.h"
#include "platform/win32.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/resources/lumo_engine.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/testing/engine_pump.h"
#include "ui/controls/ui_engine.h"

namespace pavoke::app::windowstest {

class CompanionEngine {
 public:
  explicit CompanionEngine(int dpi) {
    UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    UiLib::CDPI::GetInstance()->InitWithScreenDpi(dpi, dpi);
    UiLib::LumoEngine* engine = UiLib::StartUiEngine(GetModuleHandleW(nullptr), &program_);
    UiLib::SetEngineResLoader(&engine_);
    engine->GetDefaultTheme()->Load(u"lumo\\theme\\default\\theme.xml");
    UiLib::CPaintManagerUI::SetResourceLanguageChinese();
    theme_.Load(u"Theme\\default\\theme_default.xml");
    UiLib::UseDefaultThemeAsGlobal(&theme_);
  }
  ~CompanionEngine() {
    UiLib::UseDefaultThemeAsGlobal(nullptr);
    UiLib::SetEngineResLoader(nullptr);
    UiLib::StopUiEngine();
  }
  bool HasPackages() const { return engine_.HasPackage() && program_.HasPackage(); }

 private:
  std::string engine_bytes_ = testing::ReadFile(PAVOKE_RESOURCES_BUILD_DIR "/lumo.zkmt");
  std::string program_bytes_ = testing::ReadFile(PAVOKE_RESOURCES_BUILD_DIR "/app.zkmt");
  UiLib::ResLoaderTKZ engine_{engine_bytes_.data(), engine_bytes_.size()};
  UiLib::ResLoaderTKZ program_{program_bytes_.data(), program_bytes_.size()};
  UiLib::Theme theme_;
};

class CompanionWindow : public BaseWindow {
 public:
  explicit CompanionWindow(const WindowSpec& spec) : spec_(spec) {}
  ~CompanionWindow() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }

  const char16_t* GetWindowClassName() const override { return spec_.class_name; }
  UiLib::CUiString GetSkinFolder() override { return UiLib::CUiString(); }
  UiLib::CUiString GetSkinFile() override { return spec_.skin_file; }
  UiLib::CControlUI* CreateControl(const char16_t* tag) override {
    return CreateCompanionControl(tag, spec_.custom_tags);
  }
  LRESULT OnNcHitTest(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override {
    if (spec_.client_controls.empty()) {
      return WindowImplBase::OnNcHitTest(msg, wparam, lparam, handled);
    }
    return HitTestControls(pm_, lparam, spec_.client_controls);
  }
  LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled) override {
    if (spec_.shadow_holder != nullptr) SetFocusShadow(pm_, spec_.shadow_holder, true);
    handled = FALSE;
    return 0;
  }
  LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled) override {
    if (spec_.shadow_holder != nullptr) SetFocusShadow(pm_, spec_.shadow_holder, false);
    handled = FALSE;
    return 0;
  }
  void Notify(UiLib::UiNotification& msg) override {
    UiLib::CUiString type = msg.sType;
    type.MakeLower();
    notes.push_back(
        {type.ToUtf8(), msg.pSender != nullptr ? msg.pSender->GetName().ToUtf8() : std::string()});
  }
  void OnFinalMessage(HWND hwnd) override {
    WindowImplBase::OnFinalMessage(hwnd);
    closed = true;
  }

  // Created as the table says, then shown at `at` without taking the focus: topmost for
  // tests that give it input, else below every other test's topmost window.
  HWND Open(POINT at, HWND owner = nullptr, bool topmost = true) {
    if (CreateCompanionWindow(spec_, owner) == nullptr) return nullptr;
    SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_BOTTOM, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(true, false);
    Pump();
    return hwnd_;
  }
  UiLib::CControlUI* Find(const char16_t* name) { return pm_.FindControl(name); }
  UiLib::CPaintManagerUI& pm() { return pm_; }
  int Count(const std::string& type, const std::string& sender) const {
    int n = 0;
    for (const auto& note : notes) n += note.first == type && note.second == sender;
    return n;
  }
  // A screen point at the centre of a control.
  POINT ScreenCentre(const char16_t* name) {
    const RECT r = Find(name)->GetPos();
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwnd_, &pt);
    return pt;
  }

  // Runs what is queued as the engine's message loop does, its translators first.
  static void Pump() { UiLib::testing::PumpEngine(); }

  std::vector<std::pair<std::string, std::string>> notes;
  bool closed = false;

 private:
  const WindowSpec& spec_;
};

}  // namespace pavoke::app::windowstest
