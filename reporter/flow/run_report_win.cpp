/*
 * Takes one crash from the command line to the exit code. RunBugReport sets up OLE and GDI+, lets
 * CBugReportInfo read the crash, hands it to RunReport and then undoes the setup. RunReport keeps
 * the crashed process waiting while it polls for the acknowledgement and joins the dump threads,
 * releases it, and only then does the slow or interactive work: details, dialog, restart. The
 * silent flag of the crash block picks between the dialog and the unattended steps.
 */
#include <cstdlib>

#include "app/crash/block/crash_block.h"
#include "reporter/core/restart_check.h"
#include "reporter/flow/bug_report_info.h"
#include "reporter/logger/report_logger.h"

namespace pavoke::reporter {
namespace {

constexpr char16_t kModule[] = u"bugreport";

bool IsExistingFile(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(W(path.c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

int RunReport(CBugReportInfo& info) {
  LogWrite(kModule, u"开始异步发送CMD3信息...");
  HANDLE summary = info.steps.StartSummaryUpload(info);
  // Without the upload's thread no acknowledgement can come.
  for (uint32_t round = 0; summary != nullptr && round < info.settings.ack_rounds; ++round) {
    if (info.steps.SummaryAcknowledged()) break;
    // Zero means no time is left before the release, which outranks the rounds still to go.
    const uint32_t wait = info.ReleaseWaitMs(info.settings.ack_round_ms, u"the acknowledgement");
    if (wait == 0) break;
    Sleep(wait);
  }
  const uint32_t flags = info.block().U32(field::kFlags);
  const bool silent = (flags & app::kCrashFlagSilent) != 0;
  if (info.steps.FullDumpWanted(info)) {
    // The dump writer is single-threaded: the mid dump is finished before the full dump starts.
    JoinDumpThread(info, &info.mid_dump_thread, u"mid dump");
    if (info.dump_writer_held) {
      LogWrite(kModule, u"full dump not started: the dump writer is still held");
    } else if (info.ReleaseWaitMs(1, u"the full dump") == 0) {
      LogWrite(kModule, u"full dump not started: no time is left before the release");
    } else if (silent) {
      HANDLE full = StartFullDumpThread(nullptr);
      JoinDumpThread(info, &full, u"full dump");
    } else {
      info.steps.ShowFullDumpProgress(info);
    }
  }
  JoinDumpThread(info, &info.mid_dump_thread, u"mid dump");
  // The exchange takes the handle out of the shared state, so no one else can join or close it
  // through there.
  HANDLE full = ProcessState().full_dump_thread.exchange(nullptr);
  JoinDumpThread(info, &full, u"full dump");

  LogWrite(kModule, u"通知崩溃进程退出");
  // Released only after the joins, since a dump reads the memory of a process that may now end.
  info.SignalCrashedProcess();
  const auto arm_life_bound = [&info] {
    info.life_bound.Arm(info.settings.life_after_release_ms, info.settings.end_process,
                        kExitReported);
  };
  // With a dialog the bound starts only after it closes, so a slow user is not cut off.
  if (silent) arm_life_bound();
  if (summary != nullptr) {
    WaitForSingleObject(summary, info.settings.summary_join_ms);
    CloseHandle(summary);
  }

  const bool restart = (flags & app::kCrashFlagNoRestart) == 0;
  if (!silent) {
    const bool restart_chosen = info.steps.ShowReportDialog(info, restart);
    arm_life_bound();
    if (restart_chosen) RestartCrashProcess(info);
    return 1;
  }
  const std::optional<int> result = info.steps.ConfigResult();
  // Without a configuration no details are sent; only a result of 0 asks for them.
  if (result && *result == 0) {
    LogWrite(kModule, u"no ui, but need detail");
    info.steps.SendDetails(info, u"", info.block().AccountText(), true);
  }
  if (const std::optional<uint32_t> flag = info.steps.FullDumpFlagToSet(info)) {
    info.steps.WriteFullDumpPolicy(info, *flag);
  } else {
    LogWrite(kModule, u"No need to set registry FULLDUMP flag.");
  }
  if (restart) RestartCrashProcess(info);
  return 1;
}

bool RestartCrashProcess(CBugReportInfo& info) {
  const std::u16string program = info.block().String(BlockString::kRestartProgram);
  // The block is the crashed process's memory: the program is held against its real image.
  const std::u16string image = info.process.ImagePath();
  // An empty image path refuses the restart, since there is nothing to hold the program against.
  if (image.empty() || !RestartTargetAllowed(program, image) || !IsExistingFile(program)) {
    LogWrite(kModule, u"restart skipped: \"%s\" is not a program at the crashed image \"%s\"",
             program, image);
    return false;
  }
  std::u16string command_line = info.block().String(BlockString::kRestartCommandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, so it gets the local copy; FALSE keeps the
  // reporter's inheritable handles out of the new program.
  if (!CreateProcessW(W(program.c_str()), W(command_line.data()), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &started)) {
    LogWrite(u"BugReport", u"CBugReportInfo::RestartCrashProcess Fail!");
    return false;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

namespace {

// Field order and types must match what GdiplusStartup reads, as the function is looked up by name
// and the compiler cannot check the call.
struct GdiplusStartupInput {
  UINT32 GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
using GdiplusStartupFn = int(WINAPI*)(ULONG_PTR*, const GdiplusStartupInput*, void*);
using GdiplusShutdownFn = void(WINAPI*)(ULONG_PTR);

void EnterOwnFolder() {
  std::u16string folder = ModulePath();
  // Without a backslash rfind gives npos, npos + 1 wraps to 0 and the whole string goes, leaving
  // the current folder alone; "C:\a\b.exe" becomes "C:\a\".
  folder.erase(folder.rfind(u'\\') + 1);
  if (!folder.empty()) SetCurrentDirectoryW(W(folder.c_str()));
}

}  // namespace

int RunBugReport(ReportSteps& steps, std::u16string_view command_line,
                 const FlowSettings& settings) {
  SetErrorMode(0);
  LogWrite(kModule, u"bugreport cmdline:%s, BUGREPORT_VERSION：%s", command_line, kToolVersion);
  std::srand(GetTickCount());
  EnterOwnFolder();
  INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};
  InitCommonControlsEx(&controls);
  OleInitialize(nullptr);
  const GdiplusStartupInput gdiplus_input;
  auto gdiplus_startup = SystemExport<GdiplusStartupFn>(u"gdiplus.dll", "GdiplusStartup");
  if (gdiplus_startup == nullptr ||
      gdiplus_startup(&ProcessState().gdiplus_token, &gdiplus_input, nullptr) != 0) {
    ProcessState().gdiplus_token = 0;
    LogWrite(kModule, u"GdiPlus init failed");
  }

  int exit_code = kExitIntakeFailed;
  {
    // The inner scope destroys the report before GDI+ and OLE go down.
    CBugReportInfo info(steps, settings);
    // RunReport returns 1 on both its roads, which maps to kExitReported; a failed Init leaves
    // kExitIntakeFailed.
    if (info.Init(command_line)) exit_code = RunReport(info) == 1 ? kExitReported : 1;
  }

  if (ProcessState().gdiplus_token != 0) {
    if (auto shutdown = SystemExport<GdiplusShutdownFn>(u"gdiplus.dll", "GdiplusShutdown")) {
      shutdown(ProcessState().gdiplus_token);
    }
    ProcessState().gdiplus_token = 0;
  }
  OleUninitialize();
  return exit_code;
}

}  // namespace pavoke::reporter
