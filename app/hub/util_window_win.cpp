// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

#include <cstdint>
#include <string>
#include <utility>

#include "app/hub/util_window.h"

#include "app/base/log.h"
#include "app/base/log_bridges.h"
#include "app/base/qvkv_utils.h"
#include "app/DictUpdate/dict_update_mgr.h"
#include "app/business/business_setup.h"
#include "app/hub/copy_data.h"
#include "app/hub/crash_message.h"
#include "app/report/stat_report_win.h"
#include "app/update/update_check_win.h"
#include "platform/win32.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/window/message_gate.h"

namespace pavoke::app {

namespace {

constexpr char kModule[] = "UtilWindow";
constexpr char16_t kRendererMessage[] = u"pavoke.renderer.message";
constexpr char16_t kStatusBarClass[] = u"StatusBarWnd";

UtilWindow* g_util_window = nullptr;
bool g_business_ready = false;
AboutWindowCalls g_about_calls;

uintptr_t Handle(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

HWND PeerWindow() { return g_util_window ? g_util_window->imePeerWindow() : nullptr; }

#if PAVOKE_TEST_HOOKS
// A thread of its own, with no C++ clean-ups on its stack: under Wine 8 a structured exception
// searching through g++ frames with clean-ups faults in ntdll before the crash filter runs.
DWORD WINAPI CrashThreadForTest(void*) {
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}
#endif

}  // namespace

UtilWindow* GetUtilWindow() { return g_util_window; }
void SetAboutWindowCalls(AboutWindowCalls calls) { g_about_calls = std::move(calls); }
bool IsBusinessReady() { return g_business_ready; }

void CreateUtilWindow() {
  if (g_util_window != nullptr) return;
  // Stored first: code reached from the window's creation finds the hub window.
  g_util_window = new UtilWindow();
  g_util_window->Create(nullptr, u"UtilWindow", 0, WS_EX_NOACTIVATE, 0, 0, 0, 0, nullptr);
}

UtilWindow::UtilWindow()
    : show_menu_([](const MenuPoint& point) {
        PV_LOG(kLogInfo, kModule, "UtilWindow::ShowConfigMenu", "ShowConfigMenuWindow at ({}, {})",
               point.x, point.y);
      }) {}

UtilWindow::~UtilWindow() { EventHandler::unregEvents(registrations_); }

void UtilWindow::OnFinalMessage(HWND hwnd) {
  UiLib::WindowImplBase::OnFinalMessage(hwnd);
  if (g_util_window == this) g_util_window = nullptr;
  // The program never destroys its hub; another process did (a parent it gave the window, a
  // close it sent). Without the hub the input method cannot reach this process, and the
  // single-instance mutex would turn every new start away: the program ends through its
  // normal shut-down, and the next start serves.
  PV_LOG(kLogWarning, kModule, "UtilWindow::OnFinalMessage", "the hub window is gone: quit");
  PostQuitMessage(0);
  delete this;
}

void UtilWindow::Notify(UiLib::UiNotification& msg) {
  UiLib::CUiString type = msg.sType;
  type.MakeLower();
  if (type == u"windowinit") OnWindowInit();
}

LRESULT UtilWindow::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_COPYDATA:
      OnCopyData(reinterpret_cast<HWND>(wparam), reinterpret_cast<const COPYDATASTRUCT*>(lparam));
      break;
    case WM_DPICHANGED:
      PostQuitMessage(0);
      break;
    case WM_QUERYENDSESSION:
      // At once: the program has nothing to ask the user before the session ends.
      return TRUE;
    case WM_ENDSESSION:
      // Once every program has answered, the system may end the process at any moment: the
      // orderly shut-down runs inside this message.
      if (wparam != FALSE) {
        PV_LOG(kLogInfo, kModule, "UtilWindow::HandleMessage", "the session ends ({:#x})",
               static_cast<uint64_t>(lparam));
        if (end_session_) end_session_();
      }
      return 0;
    case kMsgSetupFinish:
      OnSetupFinish();
      break;
    case kMsgSetupFailed:
      PV_LOG(kLogInfo, kModule, "UtilWindow::HandleMessage", "Setup Failed");
      if (reporter_) {
        reporter_->ReportPcAppCommonAction(sorq::commands::pk_pc_app_scene_update_failed,
                                           sorq::commands::pk_pc_app_action_exposure);
      }
      if (g_about_calls.setup_failed) g_about_calls.setup_failed();
      break;
    case kMsgSetupNotice:
      SendRendererMessage(6, 0, 500);
      break;
#if PAVOKE_TEST_HOOKS
    case kMsgCrashForTest:
      PV_LOG(kLogWarning, kModule, "UtilWindow::HandleMessage", "crash asked for by a test");
      if (HANDLE thread = CreateThread(nullptr, 0, &CrashThreadForTest, nullptr, 0, nullptr)) {
        CloseHandle(thread);
      }
      break;
#endif
    default:
      break;
  }
  return UiLib::WindowImplBase::HandleMessage(msg, wparam, lparam);
}

LRESULT UtilWindow::OnCopyData(HWND sender, const COPYDATASTRUCT* data) {
  if (data == nullptr) {
    PV_LOG(kLogWarning, kModule, "UtilWindow::HandleMessage", "WM_COPYDATA without data ignored");
    return 0;
  }
  if (!IsWindow(sender)) {
    PV_LOG(kLogWarning, kModule, "UtilWindow::HandleMessage",
           "WM_COPYDATA {} ignored: sender {:#x} is no window", data->dwData, Handle(sender));
    return 0;
  }
  const CheckedCopyData checked = CheckCopyData(data->dwData, data->lpData, data->cbData);
  if (checked.verdict != CopyDataVerdict::kAccepted) {
    PV_LOG(kLogWarning, kModule, "UtilWindow::HandleMessage",
           "WM_COPYDATA {} ignored: {} ({} bytes)", data->dwData,
           CopyDataVerdictName(checked.verdict), data->cbData);
    return 0;
  }
  // A message that does not parse completely still runs with the fields that did.
  const std::string_view payload = checked.payload;
  switch (data->dwData) {
    case kCopyDataShowMenu:
      PV_LOG(kLogInfo, kModule, "UtilWindow::HandleMessage", "receive show menu message");
      ime_peer_window_ = sender;
      ShowConfigMenu(payload);
      if (reporter_) {
        reporter_->ReportPcAppCommonAction(sorq::commands::pk_pc_app_scene_status_window,
                                           sorq::commands::pk_pc_app_action_click_plogo);
      }
      break;
    case kCopyDataPeerHandle:
      ime_peer_window_ = sender;
      PV_LOG(kLogInfo, kModule, "UtilWindow::HandleMessage", "HandleMessage receive handle");
      break;
    case kCopyDataKeyboardActiveReport:
      PV_LOG(kLogInfo, kModule, "UtilWindow::HandleMessage",
             "doreport pk_stat_keyboard_active_report");
      if (reporter_) reporter_->ForwardCopyDataReport(data->dwData, payload);
      break;
    case kCopyDataCandidateClickReport:
      PV_LOG(kLogInfo, kModule, "UtilWindow::HandleMessage",
             "doreport pk_stat_candidate_click_report");
      if (reporter_) reporter_->ForwardCopyDataReport(data->dwData, payload);
      break;
    case kCopyDataCloudCandidateReport:
      PV_LOG(kLogInfo, kModule, "UtilWindow::HandleMessage",
             "doreport pk_stat_cloud_candidate_action_report");
      if (reporter_) reporter_->ForwardCopyDataReport(data->dwData, payload);
      break;
    default:
      break;
  }
  return 0;
}

void UtilWindow::ShowConfigMenu(std::string_view payload) {
  update::ShowMenuWndReq request;
  // An empty or broken request places the menu by the taskbar from (0, 0).
  request.ParsePartialFromArray(payload.data(), static_cast<int>(payload.size()));
  MenuPlacement placement;
  placement.request_x = request.x();
  placement.request_y = request.y();
  placement.from_status = request.has_from_status() && request.from_status();
  placement.full_screen_height = GetSystemMetrics(SM_CYFULLSCREEN);
  HWND status_bar = placement.from_status ? FindWindowW(kStatusBarClass, nullptr) : nullptr;
  RECT bar{};
  if (status_bar != nullptr && ::GetWindowRect(status_bar, &bar)) {
    placement.status_bar = MenuRect{bar.left, bar.top, bar.right, bar.bottom};
  } else {
    APPBARDATA taskbar{};
    taskbar.cbSize = sizeof(taskbar);
    if (SHAppBarMessage(ABM_GETTASKBARPOS, &taskbar)) placement.taskbar_edge = taskbar.uEdge;
  }
  // The engine's scaler works as MulDiv(v, dpi, 96), so 96 scales to its DPI.
  UiLib::CDPI* dpi = UiLib::CDPI::GetInstance();
  show_menu_(PlaceConfigMenu(placement, DpiScale{dpi->ScaleX(96), dpi->ScaleY(96)}));
}

void UtilWindow::OnSetupFinish() {
  PV_LOG(kLogInfo, kModule, "UtilWindow::HandleMessage", "Setup Finish");
  update_available_ = false;
  PostRendererMessage(5, 0);
  if (update_check_) update_check_->ResetSyncKey();
  if (g_about_calls.setup_finished) g_about_calls.setup_finished();
}

void UtilWindow::eventProc(int32_t id, int64_t flag, EventParam* param) {
  switch (id) {
    case kEventUpdateInfo:
      OnUpdateInfo(param);
      break;
    case kEventNetworkReady:
      OnBusinessReadyEvent(param);
      break;
    case kEventQuit:
      PostQuitMessage(0);
      break;
    default:
      break;
  }
}

void UtilWindow::OnBusinessReadyEvent(EventParam* param) {
  if (auto* response = dynamic_cast<NetworkInitResponse*>(param)) {
    g_business_ready = response->ready;
  }
  PV_LOG(kLogInfo, kModule, "UtilWindow::eventProc", "business library ready: {}",
         g_business_ready);
  QueryUpdateTimerProc(nullptr, 0, 0, 0);
  // Same window and id: a second event 5 replaces the timer instead of adding one.
  UiLib::SetProcTimer(GetHWND(), kUpdateQueryTimerId, kUpdateQueryPeriodMs, QueryUpdateTimerProc);

  DictUpdateMgr* dicts = DictUpdateMgr::getInstance();
  dicts->RegisterEvents();
  dicts->Start();

  if (reporter_) ReplayReportFile(*reporter_);
}

void UtilWindow::OnUpdateInfo(EventParam* param) {
  if (!update_check_) return;
  update_check_->OnReply(param);
  update_available_ = update_check_->update_available();
}

void CALLBACK UtilWindow::QueryUpdateTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (g_util_window != nullptr && g_util_window->update_query_) g_util_window->update_query_();
}

void UtilWindow::OnWindowInit() {
  EventCenter* hub = EventCenter::getInstance();
  for (int32_t id : {kEventUpdateInfo, kEventNetworkReady, kEventQuit}) {
    hub->regEventProc(registrations_, id, this);
  }
  bool debug_net = false;
  qvkv::QVKV* store = QVKVUtils::GetSafeQVKV(kUpdateInfoStore);
  if (store != nullptr) {
    account_number_ = store->getUInt64(kUinKey, 0);
    debug_net = store->getBool(kIsDebugNetKey, false);
  }
  if (account_number_ == 0) account_number_ = business_get_uin();
  if (store != nullptr) store->setUInt64(account_number_, kUinKey);

  update_check_ = std::make_unique<UpdateCheck>(MakeUpdateCheckEnv([] {
    PV_LOG(kLogInfo, kModule, "UtilWindow::eventProc", "ShowAboutWindow");
    // The window shows the offer by the flag, which must already be this reply's.
    if (g_util_window != nullptr && g_util_window->update_check_) {
      g_util_window->update_available_ = g_util_window->update_check_->update_available();
    }
    if (g_about_calls.show) g_about_calls.show();
  }));
  if (!update_query_) update_query_ = [this] { update_check_->Query(g_business_ready); };
  reporter_ = std::make_unique<StatReporter>(
      MakeStatReporterEnv([] { return g_util_window ? g_util_window->accountNumber() : 0; }));

  InitBusiness(account_number_, debug_net, log_callback, OnBusinessReady);
}

void PV_BUSINESS_CALL OnBusinessReady(void* context, int32_t result) {
  EventRecord record;
  record.id = kEventNetworkReady;
  record.flag = 1;
  record.param = new NetworkInitResponse(result == 0);
  EventCenter::getInstance()->postEvent(record);
}

void PostRendererMessage(WPARAM code, LPARAM value) {
  const UINT message = RegisterWindowMessageW(kRendererMessage);
  // Without a known peer there is nobody to tell; a null window would post to our own thread.
  if (HWND peer = PeerWindow()) PostMessageW(peer, message, code, value);
}

void SendRendererMessage(WPARAM code, LPARAM value, UINT timeout_ms) {
  const UINT message = RegisterWindowMessageW(kRendererMessage);
  DWORD_PTR result = 0;
  if (HWND peer = PeerWindow()) {
    SendMessageTimeoutW(peer, message, code, value, SMTO_BLOCK, timeout_ms, &result);
  }
}

}  // namespace pavoke::app
