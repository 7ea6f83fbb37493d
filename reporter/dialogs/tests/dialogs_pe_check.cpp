// The dialogs as the MinGW-built reporter shows them, checked under Wine against the
// report-server stand-in (run_dialogs_pe_check.sh): the resources, the GIF through Wine's
// GDI+, both report-dialog roads that must not restart, and the progress dialog closed by the
// full-dump thread. Exit code 0 when every step held.
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "reporter/common/report_strings_win.h"
#include "reporter/dialogs/progress_dialog_win.h"
#include "reporter/dialogs/report_dialog_win.h"
#include "reporter/flow/bug_report_info.h"
#include "reporter/upload/report_uploader_win.h"
// After the Windows headers, which GDI+ builds on.
#include <gdiplus.h>

using namespace pavoke::reporter;

namespace {

// Only the main thread writes this count: the driver scripts store what they see in locals of
// main, and main passes those to Check afterwards.
int g_failures = 0;

// A failed check is counted and the run goes on, so later steps must cope with what an earlier one
// left missing, such as a null thread handle.
void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++g_failures;
}

// Runs `script` on its own thread once the current dialog shows.
class Driver {
 public:
  // The script is in place before the thread starts in the constructor's body. Run reads script_
  // and never thread_, so it does not matter if it begins before CreateThread has returned the
  // handle.
  explicit Driver(std::function<void(HWND)> script) : script_(std::move(script)) {
    thread_ = CreateThread(nullptr, 0, &Driver::Run, this, 0, nullptr);
  }
  // The scripts write to locals of main by reference, so those are read only after the block
  // holding the driver has closed. The 30 s allowed here exceed the roughly 10 s that Run spends
  // looking for a window.
  ~Driver() {
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* driver = static_cast<Driver*>(self);
    // 500 tries with 20 ms between them make about 10 s. If no dialog shows by then, the script
    // never runs and the flags it would set stay false, which fails their checks.
    for (int i = 0; i < 500; ++i) {
      DialogObject* dialog = CurrentDialogObject();
      if (dialog != nullptr && dialog->window != nullptr && IsWindowVisible(dialog->window)) {
        driver->script_(dialog->window);
        return 0;
      }
      Sleep(20);
    }
    return 0;
  }
  std::function<void(HWND)> script_;
  HANDLE thread_ = nullptr;
};

// GetWindowRect answers in screen coordinates. Mapping the rectangle as two points into the
// dialog's client area makes the result comparable with Units.
int Top(HWND dialog, int control) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, control), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r.top;
}

// MapDialogRect scales by the dialog's own font, so the expected pixels follow whatever font the
// dialog got.
int Units(HWND dialog, int units) {
  RECT r{0, units, 0, units};
  MapDialogRect(dialog, &r);
  return r.top;
}

// Compares the live controls with the steps ComputeReportLayout gives for the same state. Several
// steps may name one control, and only the last one counts, hence the map. A hidden control is
// checked for being hidden, not for its position.
bool LaidOut(HWND dialog, const ReportLayoutState& state) {
  std::map<int, LayoutStep> last;
  for (const LayoutStep& step : ComputeReportLayout(state).steps) last[step.id] = step;
  for (const auto& [control, step] : last) {
    const bool shown = IsWindowVisible(GetDlgItem(dialog, control)) != FALSE;
    if (shown == step.hide) return false;
    if (!step.hide && Top(dialog, control) != Units(dialog, step.top)) return false;
  }
  return true;
}

// Posted, not sent, so the driver thread does not wait inside the handler that closes the dialog.
void Post(HWND dialog, int control) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

// Holds the full dump for a second and lets other kinds return at once, so the time the progress
// dialog stays open shows whether it waited for that dump.
class SlowFullDump : public PendingSteps {
 public:
  bool WriteDump(CBugReportInfo&, DumpKind kind) override {
    if (kind == DumpKind::kFull) Sleep(1000);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: dialogs_pe_check <host:port>\n");
    return 2;
  }
  HINSTANCE module = DialogModule();
  const auto* dialog_type = MAKEINTRESOURCEW(5);
  Check(FindResourceW(module, MAKEINTRESOURCEW(kReportDialogId), dialog_type) != nullptr,
        "dialog 131 in the resources");
  Check(FindResourceW(module, MAKEINTRESOURCEW(kProgressDialogId), dialog_type) != nullptr,
        "dialog 137 in the resources");
  // OLE and GDI+ are started before the first use of images or dialogs and shut down in reverse
  // order at the end of main.
  OleInitialize(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};
  InitCommonControlsEx(&controls);
  Gdiplus::GdiplusStartupInput gdiplus_input;
  ULONG_PTR gdiplus = 0;
  Check(Gdiplus::GdiplusStartup(&gdiplus, &gdiplus_input, nullptr) == Gdiplus::Ok,
        "Wine's gdiplus.dll starts");
  {
    // The block destroys the animator here, well before GdiplusShutdown, since GDI+ objects must
    // not outlive the library.
    GifAnimator bar(u"GIF", 134);
    std::printf("GIF 134: loaded %d, %u frames\n", bar.loaded() ? 1 : 0,
                static_cast<unsigned>(bar.frame_count()));
    Check(bar.loaded() && bar.frame_count() == 7, "GIF 134 read by GDI+ with its 7 frames");
  }

  int result = -1;
  std::string config;
  UploadContext context;
  context.fields = [] {
    ReportFields f;
    f.account_number = 1237;
    f.app_name = u"PavokeUpdate";
    f.crash_info = "Q1JBU0g%3D";
    f.error_offset = "4660";
    f.first_module = u"PavokeUpdate.exe";
    return f;
  };
  context.server_url = std::string("http://") + argv[1] + "/cgi-bin/bugreport";
  context.report_server = argv[1];
  // The reply's text and result land in main's locals, which config_result and the dialog's config
  // service read later. Until a reply comes, result stays -1.
  context.apply_config = [&](const std::string& text, int r) {
    config = text;
    result = r;
    return true;
  };
  context.config_result = [&] { return result; };
  auto shared = std::make_shared<ReportUploader>(context);
  ReportUploader& uploader = *shared;
  HANDLE cmd3 = ReportUploader::StartCMD3Thread(shared);
  // The dialogs below rely on the reply, so the thread gets up to 20 s to end before
  // acknowledged() is read.
  if (cmd3 != nullptr) {
    WaitForSingleObject(cmd3, 20000);
    CloseHandle(cmd3);
  }
  Check(uploader.acknowledged() == 1, "CMD3 acknowledged");

  ReportDialogServices services;
  services.acknowledged = [&] { return uploader.acknowledged() == 1; };
  services.config = [&] {
    ReportConfig c;
    ParseConfigInfo(c, config.c_str(), result);
    return c;
  };
  services.send_details = [&](const std::u16string& description, const std::u16string& account,
                              bool wanted) {
    DetailInput input;
    input.description = description;
    input.account = account;
    input.detail = wanted;
    input.crash_text = u"crash text";
    input.package = [](bool) { return std::string(); };
    uploader.SendCMD4(input);
  };
  services.send_actions = [&](const uint32_t(&actions)[5]) { uploader.SendCMD5(actions); };
  services.text = &GetBRString;
  ReportDialogInput input;
  input.account_number = 1237;
  input.display_name = u"PavokeUpdate";
  input.crash_signature = u"0123456789ABCDEF0123456789ABCDEF";

  // Bit 5: Cancel sends as OK does, and never restarts.
  bool laid_out = false;
  // 0x20 is 1 << 5. The later run assigns 0x08, which is 1 << 3, so the two bits are never set
  // together.
  input.flags = 0x20;
  {
    Driver driver([&](HWND dialog) {
      // Sent, not posted: the call returns once the dialog has handled the toggle, so LaidOut
      // measures the finished layout.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(report_id::kDetailsToggle, 0),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, report_id::kDetailsToggle)));
      laid_out = LaidOut(dialog, {.details_shown = true});
      Post(dialog, IDCANCEL);
    });
    // ShowReportDialog returns after the script has closed the dialog. The script's own finding is
    // checked below the brace, where the driver has been joined.
    Check(!ShowReportDialog(true, input, services), "Cancel with bit 5 does not restart");
  }
  Check(laid_out, "the layout after the details toggle");

  // Bit 3: no restart box, so OK does not restart either.
  bool box_hidden = false;
  input.flags = 0x08;
  {
    Driver driver([&](HWND dialog) {
      box_hidden = !IsWindowVisible(GetDlgItem(dialog, report_id::kRestart)) &&
                   IsDlgButtonChecked(dialog, report_id::kRestart) == BST_UNCHECKED;
      Post(dialog, IDOK);
    });
    Check(!ShowReportDialog(true, input, services), "OK with bit 3 does not restart");
  }
  Check(box_hidden, "bit 3 hides and unticks the restart box");

  SlowFullDump steps;
  {
    CBugReportInfo info(steps, FlowSettings::Defaults());
    const DWORD start = GetTickCount();
    ShowProgressDialog(u"\r\n...");
    const DWORD elapsed = GetTickCount() - start;
    std::printf("progress dialog open for %lu ms\n", static_cast<unsigned long>(elapsed));
    // The dump sleeps 1000 ms. The limit of 900 leaves room for the coarse steps of GetTickCount.
    Check(elapsed >= 900, "dialog 137 stays until the full dump is written");
    // Exchanging the handle for null takes it over from the process state, so it is closed once,
    // here.
    HANDLE full = ProcessState().full_dump_thread.exchange(nullptr);
    Check(full != nullptr && WaitForSingleObject(full, 5000) == WAIT_OBJECT_0,
          "the full-dump thread ended");
    if (full != nullptr) CloseHandle(full);
  }
  Gdiplus::GdiplusShutdown(gdiplus);
  OleUninitialize();
  return g_failures == 0 ? 0 : 1;
}
