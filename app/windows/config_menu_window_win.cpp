// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include "app/windows/config_menu_window.h"

#include <string>

#include "app/base/log.h"
#include "app/event/event_center.h"
#include "app/hub/renderer_switch.h"
#include "app/hub/util_window.h"
#include "app/update/update_check.h"
#include "app/windows/about_window.h"
#include "app/windows/companion_services.h"
#include "app/windows/container_button.h"
#include "app/windows/switch_button.h"
#include "app/windows/open_url.h"
#include "app/windows/setting_window.h"
#include "generated/settings.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/label/label.h"

namespace pavoke::app {

namespace {

using sorq::commands::Input;
using sorq::commands::Output;

constexpr char kModule[] = "ConfigMenuWindow";
constexpr int32_t kScene = sorq::commands::pk_pc_app_scene_shortcut_setting_popup;

// Never destroyed by the C library's exit handlers, which under Wine run with no Win32 left
// when the process is ended from outside: a window still held there faulted the process.
std::shared_ptr<ConfigMenuWindow>& Holder() {
  static auto* holder = new std::shared_ptr<ConfigMenuWindow>;
  return *holder;
}

// The one hook of the process's one menu.
HHOOK g_hook = nullptr;
// Set while the destructor runs: the final message it causes must not touch the holder.
ConfigMenuWindow* g_deleting = nullptr;

void RemoveHook() {
  if (g_hook == nullptr) return;
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

const WindowSpec& Spec() { return GetWindowSpec(CompanionWindow::kConfigMenu); }

// Straight to the shell, as only a web address may go.
void OpenSupportPage() {
  const std::u16string address(settings::kSupportChatUrl);
  if (!IsWebAddress(address)) {
    PV_LOG(kLogWarning, kModule, "ConfigMenuWindow::Notify",
           "the support page is no web address; nothing opened");
    return;
  }
  ShellExecuteW(nullptr, u"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

ConfigMenuWindow::ConfigMenuWindow() {
  // The engine then never focuses the window on a press, so it never takes activation.
  SetNoActivate();
  UiLib::CDPI* dpi = UiLib::CDPI::GetInstance();
  const WindowSpec& spec = Spec();
  HWND hwnd = Create(nullptr, spec.literal_title, 0,
                     WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0,
                     dpi->ScaleX(spec.width_dp), dpi->ScaleY(spec.height_dp));
  if (hwnd == nullptr) return;
  // A menu left behind without one only loses its outside-click closing.
  RemoveHook();
  g_hook = SetWindowsHookExW(WH_MOUSE_LL, ConfigMenuMouseHookProc, GetModuleHandleW(nullptr), 0);
  if (g_hook == nullptr) {
    PV_LOG(kLogWarning, kModule, "ConfigMenuWindow::ConfigMenuWindow",
           "mouse hook not installed: {}", GetLastError());
  }
  pm_.SetLayered(true);
}

ConfigMenuWindow::~ConfigMenuWindow() {
  RemoveHook();
  g_deleting = this;
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  g_deleting = nullptr;
}

const char16_t* ConfigMenuWindow::GetWindowClassName() const { return Spec().class_name; }

UiLib::CUiString ConfigMenuWindow::GetSkinFile() { return Spec().skin_file; }

UiLib::CControlUI* ConfigMenuWindow::CreateControl(const char16_t* tag) {
  return CreateCompanionControl(tag, Spec().custom_tags);
}

LRESULT ConfigMenuWindow::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_DESTROY) RemoveHook();
  return WindowImplBase::HandleMessage(msg, wparam, lparam);
}

LRESULT ConfigMenuWindow::OnKillFocus(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

void ConfigMenuWindow::OnFinalMessage(HWND) {
  if (g_deleting == this) return;
  // The last owner: this deletes the window.
  if (Holder().get() == this) Holder().reset();
}

void ConfigMenuWindow::InitControls() {
  about_btn_ = FindControlOf<UiLib::qvContainerButtonUI>(pm_, u"about_btn");
  about_icon_label_ = FindControlOf<UiLib::CLabelUI>(pm_, u"about_icon_label");
  about_tip_label_ = FindControlOf<UiLib::CLabelUI>(pm_, u"about_tip_label");
  feedback_btn_ = FindControlOf<UiLib::qvContainerButtonUI>(pm_, u"feedback_btn");
  settings_btn_ = FindControlOf<UiLib::qvContainerButtonUI>(pm_, u"settings_btn");
  status_layout_btn_ = FindControlOf<UiLib::qvContainerButtonUI>(pm_, u"status_layout_btn");
  status_switch_btn_ = FindControlOf<UiLib::qvSwitchButtonUI>(pm_, u"status_switch_btn");

  if (about_icon_label_ != nullptr) {
    about_icon_label_->SetBkImage(UpdateCheck::Badge() ? kAboutUpdateImage : kAboutIconImage);
  }
  UtilWindow* hub = GetUtilWindow();
  const bool update_offered = hub != nullptr && hub->updateAvailable();
  if (about_tip_label_ != nullptr) {
    about_tip_label_->SetText(LoadText(update_offered ? kAboutUpdateText : kAboutText).c_str());
  }

  // A query: no value. The answer says whether the status bar is shown, and an answer
  // without it means hidden; the switch is on while the bar is hidden. With no answer at all
  // the switch stays off.
  Input input;
  input.set_type(Input::STATUS_SWITCH);
  Output output;
  const bool answered = SendToServer(input, &output);
  if (status_switch_btn_ != nullptr) {
    const bool shown = output.has_status_switch() && output.status_switch();
    status_switch_btn_->SetCheck(answered && !shown);
  }
  ReportAppAction(kScene, sorq::commands::pk_pc_app_action_exposure);
}

void ConfigMenuWindow::OnStatusSwitchClick() {
  if (status_switch_btn_ == nullptr) return;
  const bool hidden = !status_switch_btn_->GetCheck();
  status_switch_btn_->SetCheck(hidden);
  SendStatusSwitch(EventCenter::getInstance()->client(), !hidden);
  // The settings window's own switch follows.
  EventRecord record;
  record.id = kEventStatusBarSwitched;
  record.flag = 1;
  EventCenter::getInstance()->postEvent(record);
  ReportAppAction(kScene, hidden ? sorq::commands::pk_pc_app_action_close_status_window
                                 : sorq::commands::pk_pc_app_action_open_status_window);
}

void ConfigMenuWindow::Notify(UiLib::UiNotification& msg) {
  if (NameIs(msg.sType, u"windowinit")) {
    InitControls();
    return;
  }
  if (!NameIs(msg.sType, u"click") || msg.pSender == nullptr) return;
  const UiLib::CUiString& name = msg.pSender->GetName();
  if (NameIs(name, u"about_btn")) {
    UtilWindow::QueryUpdateTimerProc(nullptr, 0, 0, 0);
    ShowAboutWindow();
    UpdateCheck::Badge() = false;
    ReportAppAction(kScene, sorq::commands::pk_pc_app_action_click_about);
    CloseMenu();
  } else if (NameIs(name, u"settings_btn")) {
    ShowSettingWindow();
    ReportAppAction(kScene, sorq::commands::pk_pc_app_action_click_setting);
    CloseMenu();
  } else if (NameIs(name, u"feedback_btn")) {
    OpenSupportPage();
    ReportAppAction(kScene, sorq::commands::pk_pc_app_action_click_help_and_feedback);
    CloseMenu();
  } else if (NameIs(name, u"status_layout_btn")) {
    OnStatusSwitchClick();
  }
}

void ConfigMenuWindow::CloseMenu() {
  closing_ = true;
  ShowWindow(false, false);
  Close(1);
}

void ShowConfigMenuWindow(const POINT* point) {
  // A menu whose close is still queued would go right after this show, and the press meant
  // for it with it: it goes now, and a new one opens.
  if (Holder() && Holder()->closing()) DestroyConfigMenuWindow();
  if (!Holder()) Holder() = std::make_shared<ConfigMenuWindow>();
  // A menu that could not be made (its box has told the user) is not kept: the next command
  // tries again.
  if (Holder()->GetHWND() == nullptr) {
    Holder().reset();
    return;
  }
  std::shared_ptr<ConfigMenuWindow> menu = Holder();
  const POINT at = point != nullptr ? *point : POINT{0, 0};
  SetWindowPos(menu->GetHWND(), HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE);
  menu->ShowWindow(true, false);
  // Laid out and painted before any press can come: a press on a menu not yet laid out finds
  // no entry, and a layered window reaches the X server only with its first picture.
  UpdateWindow(menu->GetHWND());
}

void ShowConfigMenuWindowAt(const MenuPoint& point) {
  const POINT at{point.x, point.y};
  ShowConfigMenuWindow(&at);
}

ConfigMenuWindow* GetConfigMenuWindow() { return Holder().get(); }

void DestroyConfigMenuWindow() {
  if (ConfigMenuWindow* menu = Holder().get()) DestroyWindow(menu->GetHWND());
  // A window that was already gone leaves only the object.
  Holder().reset();
  RemoveHook();
}

HHOOK GetConfigMenuHook() { return g_hook; }

LRESULT CALLBACK ConfigMenuMouseHookProc(int code, WPARAM message, LPARAM event) {
  if (code >= 0 && message == WM_LBUTTONDOWN && event != 0) {
    ConfigMenuWindow* menu = Holder().get();
    HWND hwnd = menu != nullptr ? menu->GetHWND() : nullptr;
    if (hwnd != nullptr && IsWindowVisible(hwnd)) {
      const POINT pt = reinterpret_cast<const MSLLHOOKSTRUCT*>(event)->pt;
      RECT rect{};
      ::GetWindowRect(hwnd, &rect);
      if (!PtInRect(&rect, pt)) menu->CloseMenu();
    }
  }
  return CallNextHookEx(nullptr, code, message, event);
}

}  // namespace pavoke::app
