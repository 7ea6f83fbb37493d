/*
 * Runs the waiting dialog shown while the full dump is written. Initialising it fills in the
 * texts, and in progress mode also starts the animation, the dump thread and a timer that bounds
 * the wait. The dialog then closes either when the dump is done or when that timer fires,
 * whichever comes first. The dump thread's handle lives in process-wide state, so a dump already
 * under way is not started twice from here.
 */
#include "reporter/dialogs/progress_dialog_win.h"

#include "reporter/common/report_strings_win.h"
#include "reporter/flow/bug_report_info.h"
#include "reporter/logger/report_logger.h"

namespace pavoke::reporter {
namespace {

constexpr int kIconControl = 1055;
constexpr int kMessageControl = 1014;

void SetText(HWND dialog, int id, const std::u16string& text) {
  SetDlgItemTextW(dialog, id, W(text.c_str()));
}

}  // namespace

ProgressDialog::ProgressDialog(int mode, std::u16string message)
    : mode_(mode), message_(std::move(message)) {}

ProgressDialog::~ProgressDialog() {
  // Destroying the animator joins its drawing thread.
  animation_.reset();
  if (icon_ != nullptr) DestroyIcon(icon_);
}

void ProgressDialog::OnInitDialog(WPARAM, LPARAM) {
  HINSTANCE module = DialogModule();
  SendMessageW(window, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconW(module, MAKEINTRESOURCEW(128))));
  SetWindowTextW(window, W(GetBRString(u"BR_APP_TITLE").c_str()));
  SetText(window, IDOK, GetBRString(u"BR_YES"));
  SetText(window, IDCANCEL, GetBRString(u"BR_NO"));
  SetText(window, kMessageControl, message_);
  SetWindowPos(GetDlgItem(window, kIconControl), nullptr, 0, 0, 64, 64,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  icon_ = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(138), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  if (mode_ != kProgressMode) return;

  ShowWindow(GetDlgItem(window, IDOK), SW_HIDE);
  ShowWindow(GetDlgItem(window, IDCANCEL), SW_HIDE);
  animation_.reset(new (std::nothrow) GifAnimator(u"GIF", 134));
  if (animation_ != nullptr) {
    RECT text{};
    GetClientRect(GetDlgItem(window, kMessageControl), &text);
    // A client rectangle starts at 0, so bottom is the message's height: a message 300 wide and 40
    // high puts the bar at y 50 with width 295. The -1 keeps the image's own height.
    animation_->Animate(window, 75, text.bottom + 10, text.right - 5, -1);
  }
  std::atomic<HANDLE>& full_dump = ProcessState().full_dump_thread;
  if (full_dump.load() == nullptr) {
    HANDLE thread = StartFullDumpThread(window);
    HANDLE expected = nullptr;
    // The slot is filled only if it is still empty. If another handle got there first, this one is
    // closed, which drops the handle without ending its thread.
    if (!full_dump.compare_exchange_strong(expected, thread) && thread != nullptr) {
      CloseHandle(thread);
    }
  }
  // The crashed program waits behind this dialog: it stays no longer than the dump's bound.
  const CBugReportInfo* info = CBugReportInfo::Current();
  const uint32_t bound_ms =
      info != nullptr ? info->ReleaseWaitMs(info->settings.dump_join_ms, u"the progress dialog")
                      : FlowSettings::Defaults().dump_join_ms;
  // (A timer of 0 ms fires at once, which is what an exhausted budget asks for.)
  SetTimer(window, kDumpBoundTimer, bound_ms, nullptr);
}

INT_PTR ProgressDialog::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kDumpBoundTimer) {
    // Windows timers repeat, so this one is killed to make the bound fire once.
    KillTimer(window, kDumpBoundTimer);
    LogWrite(u"bugreport", u"the full dump outlived its bound: the progress dialog closes");
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 1;
  }
  if (message != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
  if (item->CtlID != kIconControl) return 0;
  if (icon_ != nullptr) {
    // For an item 64 by 64 at the origin, x is (64 - 38) / 2 = 13 and y is (64 - 35) / 2 = 14. The
    // zero sizes below draw the icon at its own size.
    const RECT& r = item->rcItem;
    // The item's top and bottom give x, its left and right y, as the dialog always drew it.
    DrawIconEx(item->hDC, (r.top + r.bottom - 38) / 2, (r.left + r.right - 35) / 2, icon_, 0, 0, 0,
               nullptr, DI_NORMAL);
  }
  return 1;
}

void ShowProgressDialog(const std::u16string& message) {
  ProgressDialog dialog(kProgressMode, message);
  RunDialog(dialog, DialogModule(), kProgressDialogId);
}

}  // namespace pavoke::reporter
