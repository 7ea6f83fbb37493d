// The about and update window: the installed version and, when the hub holds a newer offer,
// its description and an update button. A click downloads the installer through the HTTP
// client with its progress, checks its MD5 against the offer and starts it silently; the
// installer's report to the hub window leads to the latest-version state or a reboot prompt.
// Every failure on the way (a refused or failed download, a wrong digest, an installer that
// cannot start, reports failure or reports nothing within the deadline) leaves the window in
// the download-failed state, closable and ready for another try. An installer that ends
// before its report (it handed over to a process of its own) is still waited for. Closing it
// during the download gives the download up; closing it once the installer started, or once
// its success came, ends the program two seconds later (event 6).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/event/event_center.h"
#include "app/windows/table_window.h"
#include "generated/settings.h"

namespace UiLib {
class CButtonUI;
class CControlUI;
class CHorizontalLayoutUI;
class CLabelUI;
class CTextViewUI;
class CVerticalLayoutUI;
}  // namespace UiLib

namespace lumo {
class CommonToast;
}

namespace pavoke::app {

struct QVHttpResponse;

// What the window shows of the update flow.
enum class AboutState {
  kNoOffer,
  kOffered,
  kDownloading,
  kDownloadFailed,
  kInstalling,
  kInstalled,
  kRebootNeeded,
};
const char* AboutStateName(AboutState state);

// The installer's command-line parameter.
inline constexpr char16_t kSetupParameter[] = u"/Silence";

class AboutWindow : public TableWindow, public EventHandler {
 public:
  // The native window comes with CreateTableWindow, hidden; "windowinit" (and so Refresh) has
  // run when it returns.
  AboutWindow();
  ~AboutWindow() override;

  // Every WM_CLOSE goes through AcceptClose.
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  // The base's final step, then the process-wide pointer is cleared and the window deleted.
  void OnFinalMessage(HWND hwnd) override;
  void Notify(UiLib::UiNotification& msg) override;
  // Events 2 (the installer download finished) and 3 (its progress).
  void eventProc(int32_t id, int64_t flag, EventParam* param) override;

  // The version line and the offer as the hub holds them; nothing while an update runs.
  void Refresh();
  // The update button: downloads the offer's installer to the setup path.
  void StartUpdate();
  // The hub's message 1690: the installed or the reboot-needed state, in which a close ends
  // the program, even when the installer had ended or its deadline had passed before. Only
  // while an installer this window started has not reported yet; otherwise nothing changes.
  void OnSetupFinish();
  // The hub's message 1691 while installing: the download-failed state.
  void OnSetupFailed();
  // The close and reboot-later buttons: closes as every other way does (AcceptClose).
  void CloseWindow();
  // The one closing rule, whatever asked: a running download is given up; refused while the
  // installer runs, which the window then says for a moment; after an installation event 6
  // follows 2000 ms later.
  bool AcceptClose();
  // The window is saying why a close was refused.
  bool sayingWhyItStaysOpen() const;

  AboutState state() const { return state_; }
  bool updating() const { return updating_; }
  bool updateFailed() const { return update_failed_; }
  // A started installer is watched until it ends.
  bool watchingInstaller() const { return installer_ != nullptr; }

 private:
  void InitControls();
  void OnDownloadFinished(const QVHttpResponse* response);
  void OnProgress(int32_t percent);
  // The bar and its text at `shown` percent.
  void ShowProgress(int shown);
  // Gives the running installer download up; the window may close then.
  void CancelDownload();
  void ShowDownloadFailed();
  void StartInstaller(const std::u16string& path);
  void OnInstallerEnded(DWORD exit_code);
  // The installer's time to report has passed: the download-failed state while installing.
  void OnSetupDeadline();
  void StopWatchingInstaller();
  void RebootNow();
  void ResizeHeight(int height_dp);
  void ResizeHeightPixels(int height_px);
  void SetCopyrightTop(int top_dp);
  void SetProgressText(const std::u16string& text);
  // The state's button takes the keyboard when the update's button had it, or when nothing
  // but a caption button has it.
  void FocusActionAgain(UiLib::CButtonUI* button);

  bool updating_ = false;
  // Set to give the running installer download up.
  std::shared_ptr<std::atomic<bool>> download_cancel_;
  bool progress_reported_ = false;
  bool update_failed_ = false;
  // An installer this window started has not reported yet (1690 or 1691).
  bool awaiting_report_ = false;
  // The update button had the keyboard when the update started.
  bool update_had_focus_ = false;
  // The note that says why a close was refused; it deletes itself.
  const lumo::CommonToast* refusal_toast_ = nullptr;
  AboutState state_ = AboutState::kNoOffer;
  EventRegList registrations_;
  // The started installer, watched until it ends.
  HANDLE installer_ = nullptr;
  HANDLE installer_wait_ = nullptr;

  UiLib::CButtonUI* min_btn_ = nullptr;
  UiLib::CButtonUI* close_btn_ = nullptr;
  UiLib::CButtonUI* update_btn_ = nullptr;
  UiLib::CButtonUI* reboot_now_btn_ = nullptr;
  UiLib::CButtonUI* reboot_later_btn_ = nullptr;
  UiLib::CVerticalLayoutUI* main_layout_ = nullptr;
  UiLib::CVerticalLayoutUI* has_update_layout_ = nullptr;
  UiLib::CHorizontalLayoutUI* update_btn_layout_ = nullptr;
  UiLib::CHorizontalLayoutUI* progress_layout_ = nullptr;
  UiLib::CHorizontalLayoutUI* updated_progress_layout_ = nullptr;
  UiLib::CHorizontalLayoutUI* rest_progress_layout_ = nullptr;
  UiLib::CHorizontalLayoutUI* update_log_layout_ = nullptr;
  UiLib::CHorizontalLayoutUI* copyright_layout_ = nullptr;
  UiLib::CHorizontalLayoutUI* reboot_layout_ = nullptr;
  UiLib::CLabelUI* rest_progress_label_ = nullptr;
  UiLib::CLabelUI* updated_progress_label_ = nullptr;
  UiLib::CLabelUI* version_desc_label_ = nullptr;
  UiLib::CVerticalLayoutUI* update_log_wrappper_ = nullptr;
  UiLib::CTextViewUI* update_log_label_ = nullptr;
  UiLib::CControlUI* space_ctrl_ = nullptr;
};

// Start-up: builds the about window hidden when there is none, and lets the hub window show
// it and tell it the installer's messages.
void CreateAboutWindow();
// Refreshes the window, building it first when there is none, then shows it in front; a window
// that cannot be built shows nothing more than its error box.
void ShowAboutWindow();
// The window, or null.
AboutWindow* GetAboutWindow();

// The addresses of the user-agreement and privacy-policy pages.
std::u16string UserAgreementAddress();
std::u16string PrivacyPolicyAddress();

#if PAVOKE_TEST_HOOKS
// Replaces the reboot (ExitWindowsEx) that follows the privilege request; null restores it.
void SetRebootForTest(std::function<bool()> reboot);
// How long a started installer may take to report (10 minutes); 0 restores that.
void SetSetupDeadlineForTest(std::chrono::milliseconds deadline);
#endif

}  // namespace pavoke::app
