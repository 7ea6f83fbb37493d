// The hidden hub window: the companion's endpoint towards the input method and the installer,
// and the owner of its background duties once the business library is ready.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/business/business_api.h"
#include "app/event/event_center.h"
#include "app/hub/menu_placement.h"
#include "app/report/stat_report.h"
#include "app/update/update_check.h"
#include "ui/UiLib/Core/window/window_impl_base.h"

namespace pavoke::app {

// Event 5's parameter: whether the business library came up.
class NetworkInitResponse : public EventParam {
 public:
  explicit NetworkInitResponse(bool is_ready) : ready(is_ready) {}
  bool ready;
};

// Messages of the installer, sent to the hub window by handle.
inline constexpr UINT kMsgSetupFinish = 1690;
inline constexpr UINT kMsgSetupFailed = 1691;
inline constexpr UINT kMsgSetupNotice = 1692;

// The period of the program-update query.
inline constexpr UINT kUpdateQueryPeriodMs = 7200000;
inline constexpr UINT_PTR kUpdateQueryTimerId = 0;

class UtilWindow : public UiLib::WindowImplBase, public EventHandler {
 public:
  UtilWindow();
  ~UtilWindow() override;

  const char16_t* GetWindowClassName() const override { return u"UtilWindow"; }
  UiLib::CUiString GetSkinFolder() override { return UiLib::CUiString(); }
  // From the program's package.
  UiLib::CUiString GetSkinFile() override { return u"util_window.xml"; }
  // The window's own messages first; every message then goes to the skinned base.
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  // The base's clean-up, then the hub pointer is cleared, the program is told to end (WM_QUIT)
  // and the object deletes itself: without its hub no one can reach the program.
  void OnFinalMessage(HWND hwnd) override;
  // Only "windowinit" (any case) is acted on.
  void Notify(UiLib::UiNotification& msg) override;
  void eventProc(int32_t id, int64_t flag, EventParam* param) override;

  // The timer procedure of the two-hourly update query, also run once when the library is
  // ready; its arguments are not read.
  static void CALLBACK QueryUpdateTimerProc(HWND, UINT, UINT_PTR, DWORD);

  HWND imePeerWindow() const { return ime_peer_window_; }
  uint64_t accountNumber() const { return account_number_; }
  HACCEL accelerators() const { return accelerators_; }
  void setAccelerators(HACCEL accelerators) { accelerators_ = accelerators; }
  bool updateAvailable() const { return update_available_; }
  void setUpdateAvailable(bool available) { update_available_ = available; }
  // A copy of the last update offer, for the about window.
  UpdateInfo getUpdateInfo() const { return update_check_ ? update_check_->info() : UpdateInfo{}; }
  // The desktop-app action reports of the hub and the windows.
  StatReporter* reporter() { return reporter_.get(); }

  // Opens the configuration menu at the point the menu command computed (the program gives
  // ShowConfigMenuWindow); without one the point is only logged.
  void setMenuShower(std::function<void(const MenuPoint&)> shower) {
    show_menu_ = std::move(shower);
  }
  // The program-update query that event 5 and the two-hour timer run (by default the update
  // check through the business library).
  void setUpdateQuery(std::function<void()> query) { update_query_ = std::move(query); }
  // What WM_ENDSESSION run when the session really ends: the program gives its orderly
  // shut-down, which ends the process before the system does. Without one it is only logged.
  void setSessionEnder(std::function<void()> ender) { end_session_ = std::move(ender); }

 private:
  void OnWindowInit();
  LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT* data);
  void ShowConfigMenu(std::string_view payload);
  void OnSetupFinish();
  void OnBusinessReadyEvent(EventParam* param);
  void OnUpdateInfo(EventParam* param);

  bool update_available_ = false;
  HWND ime_peer_window_ = nullptr;
  EventRegList registrations_;
  HACCEL accelerators_ = nullptr;
  uint64_t account_number_ = 0;
  std::function<void(const MenuPoint&)> show_menu_;
  std::function<void()> update_query_;
  std::function<void()> end_session_;
  std::unique_ptr<UpdateCheck> update_check_;
  std::unique_ptr<StatReporter> reporter_;
};

// What the hub asks of the about window: to show it (an offer with need_force_remind) and to
// tell it the installer's messages 1690 (after the offer flag is cleared) and 1691. Each is
// called only when set; the window module sets them when it builds the about window.
struct AboutWindowCalls {
  std::function<void()> show;
  std::function<void()> setup_finished;
  std::function<void()> setup_failed;
};
void SetAboutWindowCalls(AboutWindowCalls calls);

// Creates the hub window once (UI thread); its "windowinit" reads the account number and
// initialises the business library.
void CreateUtilWindow();
// The process's hub window, null before CreateUtilWindow and after its final message.
UtilWindow* GetUtilWindow();
// True once event 5 reported the business library ready.
bool IsBusinessReady();

// The business library's readiness callback: posts event 5 (a library thread).
void PV_BUSINESS_CALL OnBusinessReady(void* context, int32_t result);

// The renderer message "pavoke.renderer.message" to the hub window's IME peer window.
void PostRendererMessage(WPARAM code, LPARAM value);
void SendRendererMessage(WPARAM code, LPARAM value, UINT timeout_ms);

}  // namespace pavoke::app
