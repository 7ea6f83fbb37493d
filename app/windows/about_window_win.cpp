// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include "app/windows/about_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "app/DictUpdate/file_md5.h"
#include "app/base/install_utils.h"
#include "app/base/log.h"
#include "app/http_client/http_client.h"
#include "app/hub/util_window.h"
#include "app/windows/companion_services.h"
#include "app/windows/download_progress.h"
#include "app/windows/open_url.h"
#include "generated/settings.h"
#include "ime/base/wide_string.h"
#include "platform/utf.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/window/message_gate.h"
#include "ui/controls/button.h"
#include "ui/controls/label/label.h"
#include "ui/controls/text_view/text_view.h"
#include "ui/LumoComponents/src/toasts/common_toast.h"

namespace pavoke::app {

namespace {

namespace pb = sorq::commands;

constexpr char kModule[] = "AboutWindow";

// Strings of the program's string table.
constexpr UINT kTextUpdateTo = 109;
constexpr UINT kTextRetry = 114;
constexpr UINT kTextUpdating = 115;
constexpr UINT kTextLatest = 116;
constexpr UINT kTextCloseRefused = 192;
// How long the window says why it stays open.
constexpr int kRefusalToastMs = 2000;

// Sent to the window, from the wait on the installer, when the installer has ended. Not
// WM_APP + 1, the engine's delayed deletion of controls (a toast's, say).
constexpr UINT kMsgInstallerEnded = WM_APP + 0x40;
static_assert(kMsgInstallerEnded != UiLib::CPaintManagerUI::kDelayedCleanupMessage);
// The window's own timer, above the engine's ids (0 to 254): the installer's time is up.
constexpr UINT_PTR kSetupDeadlineTimer = 0x1000;
// How long a started installer may take to report its success.
constexpr std::chrono::milliseconds kSetupDeadline = std::chrono::minutes(10);

constexpr int kWidthDp = 510;
constexpr int kBaseHeightDp = 430;
constexpr int kBarWidthDp = 240;
// The description shows this many whole lines and scrolls the rest.
constexpr int kShownLines = 4;
// The offered state's window without the description's lines: the rows, paddings and insets
// of about_window.xml around the description's frame, which the window adds in pixels.
constexpr int kOfferedChromeDp = 428;
// The description's card around its frame: insets, title and the gap below it.
constexpr int kDescriptionCardDp = 52;

AboutWindow* g_about_window = nullptr;

#if PAVOKE_TEST_HOOKS
std::function<bool()>& RebootForTest() {
  static std::function<bool()> reboot;
  return reboot;
}
std::chrono::milliseconds g_setup_deadline_for_test{0};
#endif

std::chrono::milliseconds SetupDeadline() {
#if PAVOKE_TEST_HOOKS
  if (g_setup_deadline_for_test.count() > 0) return g_setup_deadline_for_test;
#endif
  return kSetupDeadline;
}

bool Reboot() {
#if PAVOKE_TEST_HOOKS
  if (RebootForTest()) return RebootForTest()();
#endif
  return ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
}

std::u16string VersionLine() { return u"Beta " + GetInstalledVersion().ToStdWString(); }

bool OfferFlag() {
  UtilWindow* hub = GetUtilWindow();
  return hub != nullptr && hub->updateAvailable();
}

UpdateInfo Offer() {
  UtilWindow* hub = GetUtilWindow();
  return hub != nullptr ? hub->getUpdateInfo() : UpdateInfo{};
}

template <typename T>
void ShowControl(T* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

void SetControlText(UiLib::CControlUI* control, const std::u16string& text) {
  if (control != nullptr) control->SetText(text.c_str());
}

void SetFixedHeightDp(UiLib::CControlUI* control, int height_dp) {
  if (control != nullptr) control->SetFixedHeightScaled(height_dp);
}

void SetFixedHeightPixels(UiLib::CControlUI* control, int height_px) {
  if (control != nullptr) control->SetFixedHeight(height_px);
}

// The wait's callback on a pool thread: tells the window, which reads the exit code.
void CALLBACK InstallerEnded(void* hwnd, BOOLEAN) {
  PostMessageW(static_cast<HWND>(hwnd), kMsgInstallerEnded, 0, 0);
}

}  // namespace

const char* AboutStateName(AboutState state) {
  switch (state) {
    case AboutState::kNoOffer:
      return "no offer";
    case AboutState::kOffered:
      return "offered";
    case AboutState::kDownloading:
      return "downloading";
    case AboutState::kDownloadFailed:
      return "download failed";
    case AboutState::kInstalling:
      return "installing";
    case AboutState::kInstalled:
      return "installed";
    case AboutState::kRebootNeeded:
      return "reboot needed";
  }
  return "?";
}

std::u16string UserAgreementAddress() {
  return u"https://" + platform::Utf8ToUtf16(settings::kPolicyPageHost) +
         u"/page/article/index/3.html";
}

std::u16string PrivacyPolicyAddress() {
  return u"https://" + platform::Utf8ToUtf16(settings::kPolicyPageHost) +
         u"/page/article/index/4.html";
}

#if PAVOKE_TEST_HOOKS
void SetRebootForTest(std::function<bool()> reboot) { RebootForTest() = std::move(reboot); }
void SetSetupDeadlineForTest(std::chrono::milliseconds deadline) {
  g_setup_deadline_for_test = deadline;
}
#endif

AboutWindow::AboutWindow() : TableWindow(CompanionWindow::kAbout) {}

AboutWindow::~AboutWindow() {
  if (download_cancel_) download_cancel_->store(true);
  StopWatchingInstaller();
  EventHandler::unregEvents(registrations_);
}

LRESULT AboutWindow::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  // Every close (the button, Escape, Alt+F4, Ctrl+W, the shell's) arrives here.
  if (msg == WM_CLOSE && !AcceptClose()) return 0;
  if (msg == kMsgInstallerEnded) {
    DWORD code = 0;
    if (installer_ != nullptr) GetExitCodeProcess(installer_, &code);
    StopWatchingInstaller();
    OnInstallerEnded(code);
    return 0;
  }
  if (msg == WM_TIMER && wparam == kSetupDeadlineTimer) {
    UiLib::KillEngineTimer(hwnd_, kSetupDeadlineTimer);
    OnSetupDeadline();
    return 0;
  }
  return BaseWindow::HandleMessage(msg, wparam, lparam);
}

void AboutWindow::OnFinalMessage(HWND hwnd) {
  WindowImplBase::OnFinalMessage(hwnd);
  if (g_about_window == this) g_about_window = nullptr;
  delete this;
}

void AboutWindow::InitControls() {
  EventCenter* hub = EventCenter::getInstance();
  hub->regEventProc(registrations_, kEventDownloadSetup, this);
  hub->regEventProc(registrations_, kEventDownloadProgress, this);

  min_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"min_btn");
  close_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"close_btn");
  update_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"update_btn");
  reboot_now_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"reboot_now_btn");
  reboot_later_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"reboot_later_btn");
  main_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"main_layout");
  has_update_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"has_update_layout");
  update_btn_layout_ = FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"update_btn_layout");
  progress_layout_ = FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"progress_layout");
  updated_progress_layout_ =
      FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"updated_progress_layout");
  rest_progress_layout_ = FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"rest_progress_layout");
  update_log_layout_ = FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"update_log_layout");
  copyright_layout_ = FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"copyright_layout");
  reboot_layout_ = FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"reboot_layout");
  rest_progress_label_ = FindControlOf<UiLib::CLabelUI>(pm_, u"rest_progress_label");
  updated_progress_label_ = FindControlOf<UiLib::CLabelUI>(pm_, u"updated_progress_label");
  version_desc_label_ = FindControlOf<UiLib::CLabelUI>(pm_, u"version_desc_label");
  update_log_wrappper_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"update_log_wrappper");
  update_log_label_ = FindControlOf<UiLib::CTextViewUI>(pm_, u"update_log_label");
  space_ctrl_ = pm_.FindControl(u"space_ctrl");
  Refresh();
}

void AboutWindow::ResizeHeight(int height_dp) {
  ResizeHeightPixels(UiLib::CDPI::GetInstance()->ScaleY(height_dp));
}

void AboutWindow::ResizeHeightPixels(int height_px) {
  SetWindowPos(hwnd_, nullptr, 0, 0, UiLib::CDPI::GetInstance()->ScaleX(kWidthDp), height_px,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void AboutWindow::SetCopyrightTop(int top_dp) {
  if (copyright_layout_ != nullptr) copyright_layout_->SetPaddingScaled({0, top_dp, 0, 0});
}

void AboutWindow::SetProgressText(const std::u16string& text) {
  SetControlText(rest_progress_label_, text);
  SetControlText(updated_progress_label_, text);
}

void AboutWindow::Refresh() {
  if (updating_) return;
  if (!OfferFlag()) {
    state_ = AboutState::kNoOffer;
    SetFixedHeightDp(space_ctrl_, 68);
    ShowControl(update_btn_layout_, false);
    ShowControl(progress_layout_, false);
    ShowControl(update_log_layout_, false);
    ResizeHeight(kBaseHeightDp);
    SetControlText(version_desc_label_, VersionLine());
    SetCopyrightTop(86);
    ReportAppAction(pb::pk_pc_app_scene_about, pb::pk_pc_app_action_exposure_update);
    return;
  }
  const UpdateInfo offer = Offer();
  state_ = AboutState::kOffered;
  SetFixedHeightDp(space_ctrl_, 48);
  ShowControl(update_btn_layout_, true);
  ShowControl(progress_layout_, false);
  ShowControl(update_log_layout_, true);
  SetControlText(version_desc_label_, VersionLine());

  size_t lines = 0;
  float text_height = 0;
  if (update_log_label_ != nullptr) {
    update_log_label_->default_style_.has_line_height = true;
    update_log_label_->default_style_.line_height = 1.69f;
    update_log_label_->vertical_align_ = UiLib::CTextViewUI::kVAlignTop;
    update_log_label_->ResetLayoutState(0);
    update_log_label_->SetText(Utf8ToWString(offer.update_desc).c_str());
    update_log_label_->LayoutForWidth(UiLib::CDPI::GetInstance()->ScaleX(404));
    if (update_log_label_->paragraph_ != nullptr) {
      lines = update_log_label_->paragraph_->lineCount();
      text_height = update_log_label_->paragraph_->getHeight();
    }
  }
  // Sized by the lines' own pitch (the font's line height times the factor), never by a
  // guess of it: the frame then ends between two lines, and the card ends with the frame.
  const int n = static_cast<int>(lines);
  const float pitch = n > 0 ? text_height / static_cast<float>(n) : 0.0f;
  const int frame =
      static_cast<int>(std::lround(pitch * static_cast<float>(std::min(n, kShownLines))));
  SetFixedHeightPixels(update_log_label_, static_cast<int>(std::ceil(text_height)));
  SetFixedHeightPixels(update_log_wrappper_, frame);
  // The card is as tall as what it holds: the window's own rounding goes below the copyright.
  SetFixedHeightPixels(update_log_layout_,
                       UiLib::CDPI::GetInstance()->ScaleY(kDescriptionCardDp) + frame);
  if (update_log_wrappper_ != nullptr && n > kShownLines) {
    update_log_wrappper_->EnableScrollBar(true, false);
  }
  ResizeHeightPixels(UiLib::CDPI::GetInstance()->ScaleY(kOfferedChromeDp) + frame);
  SetControlText(update_btn_, LoadText(kTextUpdateTo) + Utf8ToWString(offer.version_joint));
  SetCopyrightTop(20);
  ReportAppAction(pb::pk_pc_app_scene_about, pb::pk_pc_app_action_exposure);
}

void AboutWindow::StartUpdate() {
  // A new attempt: the report of an earlier installer no longer belongs to it.
  awaiting_report_ = false;
  updating_ = true;
  state_ = AboutState::kDownloading;
  const UpdateInfo offer = Offer();
  ime::WideString setup_path;
  setup_path.GetSetupPath();

  HttpRequest request;
  request.eventId = kEventDownloadSetup;
  request.url = Utf8ToWString(offer.url);
  request.path = setup_path.ToStdWString();
  request.toFile = true;
  request.timeoutClass = 2;
  request.maxBytes = settings::kSetupDownloadMaxBytes;
  // Never behind the dictionary queue, and given up when the window closes.
  request.userInitiated = true;
  download_cancel_ = std::make_shared<std::atomic<bool>>(false);
  request.cancel = download_cancel_;
  DownloadProgressCallback* progress = DownloadProgressCallback::getInstance();
  progress->Reset();
  request.progress = progress;

  // Hidden now, the button hands the keyboard on; its state's button takes it back later.
  update_had_focus_ = update_btn_ != nullptr && pm_.GetFocus() == update_btn_;
  ShowControl(update_btn_layout_, false);
  ShowControl(progress_layout_, true);
  ShowControl(update_log_layout_, false);
  // An attempt starts from nothing, not where the last one stopped.
  ShowProgress(0);
  SetFixedHeightDp(space_ctrl_, 48);
  SetCopyrightTop(26);
  ResizeHeight(kBaseHeightDp);
  ReportAppAction(update_failed_ ? pb::pk_pc_app_scene_update_failed : pb::pk_pc_app_scene_about,
                  pb::pk_pc_app_action_click_update);

  // A refused request posts no event 2: the attempt has failed here and now.
  if (!HttpClient::doHttpDownload(request)) ShowDownloadFailed();
}

void AboutWindow::ShowDownloadFailed() {
  download_cancel_.reset();
  state_ = AboutState::kDownloadFailed;
  ShowControl(progress_layout_, false);
  ShowControl(update_btn_layout_, true);
  SetControlText(update_btn_, LoadText(kTextRetry));
  SetFixedHeightDp(space_ctrl_, 48);
  if (close_btn_ != nullptr) close_btn_->SetEnabled(true);
  FocusActionAgain(update_btn_);
  updating_ = false;
  update_failed_ = true;
  ReportAppAction(pb::pk_pc_app_scene_update_failed, pb::pk_pc_app_action_exposure);
}

void AboutWindow::CancelDownload() {
  if (download_cancel_) download_cancel_->store(true);
  download_cancel_.reset();
  // Nothing was installed: closing now does not end the program.
  updating_ = false;
  state_ = AboutState::kDownloadFailed;
  PV_LOG(kLogInfo, kModule, "AboutWindow::CancelDownload", "installer download given up");
}

void AboutWindow::OnProgress(int32_t percent) {
  if (state_ != AboutState::kDownloading) return;
  ShowProgress(static_cast<int>(static_cast<float>(percent) * 0.8f));
  if (!progress_reported_) {
    progress_reported_ = true;
    ReportAppAction(pb::pk_pc_app_scene_update_progress, pb::pk_pc_app_action_exposure);
  }
}

void AboutWindow::ShowProgress(int shown) {
  SetProgressText(LoadText(kTextUpdating) + platform::Utf8ToUtf16(std::to_string(shown)) + u"%");
  if (updated_progress_layout_ != nullptr) {
    // The filled part floats over the bar: it keeps its left edge, and its fixed width holds
    // the same right edge through later layouts.
    const int width = UiLib::CDPI::GetInstance()->ScaleX(kBarWidthDp) * shown / 100;
    updated_progress_layout_->SetFixedWidth(width);
    RECT bar = updated_progress_layout_->GetPos();
    bar.right = bar.left + width;
    updated_progress_layout_->SetPos(bar);
  }
}

void AboutWindow::OnDownloadFinished(const QVHttpResponse* response) {
  if (state_ != AboutState::kDownloading) return;
  if (response == nullptr || !response->ok) {
    ShowDownloadFailed();
    return;
  }
  const std::string expected = Offer().md5;
  std::string digest;
  if (expected.empty() || !FileMd5Hex(response->path, &digest) || !SameDigest(digest, expected)) {
    PV_LOG(kLogWarning, kModule, "AboutWindow::eventProc",
           "installer digest {} is not the offer's {}", digest, expected);
    ShowDownloadFailed();
    return;
  }
  download_cancel_.reset();
  state_ = AboutState::kInstalling;
  if (close_btn_ != nullptr) close_btn_->SetEnabled(false);
  StartInstaller(response->path);
}

void AboutWindow::StartInstaller(const std::u16string& path) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = u"open";
  info.lpFile = path.c_str();
  info.lpParameters = kSetupParameter;
  info.nShow = SW_SHOWNORMAL;
  const BOOL started = ShellExecuteExW(&info);
  const INT_PTR ret = reinterpret_cast<INT_PTR>(info.hInstApp);
  if (!started || ret <= 32) {
    PV_LOG(kLogInfo, kModule, "AboutWindow::eventProc", "ret={},cmd={}", ret,
           platform::Utf16ToUtf8(kSetupParameter));
    if (info.hProcess != nullptr) CloseHandle(info.hProcess);
    ShowDownloadFailed();
    return;
  }
  // Only the installer's reports and this deadline decide; its own end does not.
  awaiting_report_ = true;
  UiLib::SetEngineTimer(hwnd_, kSetupDeadlineTimer, static_cast<UINT>(SetupDeadline().count()));
  installer_ = info.hProcess;
  // Without a process handle (the shell handed the file on) nobody tells its end.
  if (installer_ != nullptr &&
      !RegisterWaitForSingleObject(&installer_wait_, installer_, &InstallerEnded, hwnd_, INFINITE,
                                   WT_EXECUTEONLYONCE)) {
    installer_wait_ = nullptr;
  }
}

void AboutWindow::StopWatchingInstaller() {
  // Waits for a running callback, so that none touches the window after this.
  if (installer_wait_ != nullptr) UnregisterWaitEx(installer_wait_, INVALID_HANDLE_VALUE);
  installer_wait_ = nullptr;
  if (installer_ != nullptr) CloseHandle(installer_);
  installer_ = nullptr;
}

void AboutWindow::OnInstallerEnded(DWORD exit_code) {
  // An installer may hand the work to a process of its own and end before 1690 comes: the
  // window waits on for its report until the deadline.
  PV_LOG(kLogInfo, kModule, "AboutWindow::HandleMessage", "installer ended with {} in state {}",
         exit_code, AboutStateName(state_));
}

void AboutWindow::OnSetupDeadline() {
  if (state_ != AboutState::kInstalling) return;
  PV_LOG(kLogWarning, kModule, "AboutWindow::HandleMessage",
         "the installer reported nothing within {} ms", SetupDeadline().count());
  ShowDownloadFailed();
}

void AboutWindow::OnSetupFinish() {
  // Any process can post 1690, and an installer of an earlier session may still: only the
  // report of the installer this window started counts.
  if (!awaiting_report_) {
    PV_LOG(kLogWarning, kModule, "AboutWindow::OnSetupFinish",
           "a setup report with no installer waited for, in state {}", AboutStateName(state_));
    return;
  }
  awaiting_report_ = false;
  UiLib::KillEngineTimer(hwnd_, kSetupDeadlineTimer);
  // Installed, whatever came before (an installer that ended first, a deadline that passed):
  // closing the window now ends the program.
  updating_ = true;
  const UpdateInfo offer = Offer();
  if (offer.need_reboot) {
    state_ = AboutState::kRebootNeeded;
    ShowControl(progress_layout_, false);
    ShowControl(update_btn_layout_, false);
    ShowControl(reboot_layout_, true);
    // The version installed, over the button that restarts into it: not "already the latest".
    SetControlText(version_desc_label_,
                   Utf8ToWString(offer.version_desc) + Utf8ToWString(offer.version_joint));
  } else {
    state_ = AboutState::kInstalled;
    ShowControl(progress_layout_, true);
    ShowControl(update_btn_layout_, false);
    ShowControl(updated_progress_layout_, false);
    ShowControl(rest_progress_layout_, true);
    SetControlText(rest_progress_label_, LoadText(kTextLatest));
    SetControlText(version_desc_label_,
                   Utf8ToWString(offer.version_desc) + Utf8ToWString(offer.version_joint));
  }
  ReportAppAction(pb::pk_pc_app_scene_update_success, pb::pk_pc_app_action_exposure);
  SetFixedHeightDp(space_ctrl_, 48);
  if (close_btn_ != nullptr) close_btn_->SetEnabled(true);
  SetCopyrightTop(26);
  if (state_ == AboutState::kRebootNeeded) {
    FocusActionAgain(reboot_now_btn_);
  } else {
    update_had_focus_ = false;
  }
}

void AboutWindow::OnSetupFailed() {
  if (state_ != AboutState::kInstalling) return;
  awaiting_report_ = false;
  UiLib::KillEngineTimer(hwnd_, kSetupDeadlineTimer);
  ShowDownloadFailed();
}

void AboutWindow::CloseWindow() { Close(1); }

bool AboutWindow::AcceptClose() {
  // A download can always be given up; the installation that follows it cannot.
  if (state_ == AboutState::kDownloading) CancelDownload();
  if (state_ == AboutState::kInstalling) {
    PV_LOG(kLogInfo, kModule, "AboutWindow::HandleMessage", "close refused while {}",
           AboutStateName(state_));
    if (!lumo::CommonToast::IsAlive(refusal_toast_)) {
      refusal_toast_ =
          lumo::CommonToast::ShowText(&pm_, LoadText(kTextCloseRefused).c_str(), kRefusalToastMs);
    }
    return false;
  }
  // After an installation the program ends with the window.
  if (updating_) {
    updating_ = false;
    EventCenter::getInstance()->delayPostEvent(2000, kEventQuit, 1, nullptr);
  }
  return true;
}

bool AboutWindow::sayingWhyItStaysOpen() const {
  return lumo::CommonToast::IsAlive(refusal_toast_);
}

void AboutWindow::FocusActionAgain(UiLib::CButtonUI* button) {
  if (button == nullptr || !button->IsVisible() || !button->IsEnabled()) return;
  UiLib::CControlUI* focus = pm_.GetFocus();
  const bool caption = focus == min_btn_ || focus == close_btn_;
  if (update_had_focus_ || focus == nullptr || caption) pm_.SetFocus(button, false);
  update_had_focus_ = false;
}

void AboutWindow::RebootNow() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    PV_LOG(kLogWarning, kModule, "AboutWindow::Notify", "OpenProcessToken failed: {}",
           GetLastError());
    return;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool looked_up =
      LookupPrivilegeValueW(nullptr, u"SeShutdownPrivilege", &privileges.Privileges[0].Luid);
  DWORD error = ERROR_NO_SUCH_PRIVILEGE;
  if (looked_up) {
    // Success does not clear the last error everywhere, and an older one must not count.
    SetLastError(ERROR_SUCCESS);
    const BOOL adjusted = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    error =
        adjusted ? GetLastError() : (GetLastError() != 0 ? GetLastError() : ERROR_ACCESS_DENIED);
  }
  CloseHandle(token);
  if (error != 0) {
    PV_LOG(kLogWarning, kModule, "AboutWindow::Notify", "shutdown privilege not granted: {}",
           error);
    return;
  }
  if (!Reboot()) {
    PV_LOG(kLogWarning, kModule, "AboutWindow::Notify", "ExitWindowsEx failed: {}", GetLastError());
    return;
  }
  // The session ends with the reboot; the window goes now, without the quit of a close.
  updating_ = false;
  Close(1);
}

void AboutWindow::Notify(UiLib::UiNotification& msg) {
  if (NameIs(msg.sType, u"windowinit")) {
    InitControls();
    return;
  }
  if (!NameIs(msg.sType, u"click") || msg.pSender == nullptr) return;
  const UiLib::CUiString& name = msg.pSender->GetName();
  if (NameIs(name, u"min_btn")) {
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (NameIs(name, u"close_btn")) {
    CloseWindow();
  } else if (NameIs(name, u"update_btn")) {
    StartUpdate();
  } else if (NameIs(name, u"reboot_now_btn")) {
    RebootNow();
  } else if (NameIs(name, u"reboot_later_btn")) {
    CloseWindow();
  } else if (NameIs(name, u"user_protocol_btn")) {
    OpenUrl(UserAgreementAddress());
  } else if (NameIs(name, u"private_policy_btn")) {
    OpenUrl(PrivacyPolicyAddress());
  }
}

void AboutWindow::eventProc(int32_t id, int64_t, EventParam* param) {
  if (id == kEventDownloadProgress) {
    if (auto* progress = dynamic_cast<ProgressResponse*>(param)) OnProgress(progress->percent);
  } else if (id == kEventDownloadSetup) {
    OnDownloadFinished(dynamic_cast<QVHttpResponse*>(param));
  }
}

void CreateAboutWindow() {
  SetAboutWindowCalls({
      .show = [] { ShowAboutWindow(); },
      .setup_finished =
          [] {
            if (g_about_window != nullptr) g_about_window->OnSetupFinish();
          },
      .setup_failed =
          [] {
            if (g_about_window != nullptr) g_about_window->OnSetupFailed();
          },
  });
  // Hidden; a layout that cannot be built leaves none, and the program goes on without it.
  MakeTableWindow(g_about_window);
}

void ShowAboutWindow() {
  if (g_about_window != nullptr) {
    g_about_window->Refresh();
  } else if (MakeTableWindow(g_about_window) == nullptr) {
    return;
  }
  g_about_window->ShowInFront();
}

AboutWindow* GetAboutWindow() { return g_about_window; }

}  // namespace pavoke::app
