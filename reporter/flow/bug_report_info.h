// The reporter's spine: the one state object of the report in hand, the start of the work
// (first dump, stack walk, crash text, background dump and inventory threads), the main flow
// up to the release of the crashed process and after it, and the program entry. Windows only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generated/settings.h"
#include "reporter/analysis/call_stack.h"
#include "reporter/analysis/process_memory.h"
#include "reporter/core/crash_block_copy.h"
#include "reporter/core/intake.h"
#include "reporter/flow/crashed_process.h"
#include "reporter/flow/life_bound.h"
#include "reporter/flow/report_steps.h"

namespace pavoke::reporter {

inline constexpr char kToolVersion[] = "4.2";
inline constexpr int kExitReported = 0;
inline constexpr int kExitIntakeFailed = 2;

struct FlowSettings {
  // The longest wait for each dump thread before the crashed process is released anyway.
  uint32_t dump_join_ms = settings::kReporterDumpJoinSeconds * 1000u;
  // The time from the report's start to the release, for all the waits before it together
  // (the dumps, the stack walk, the acknowledgement, the progress dialog): each waits only for
  // what is left.
  uint32_t release_budget_ms = settings::kReporterDumpJoinSeconds * 1000u;
  uint32_t ack_rounds = 20;
  uint32_t ack_round_ms = 500;
  uint32_t summary_join_ms = 2000;
  // The reporter's life after the release, on the silent road, or after the report dialog has
  // closed (the user's own time is not bounded): past it the process ends with code 0, whatever
  // it still waits for. Above the longest silent road: the details' deadline and the detail
  // package's wait for the inventory (122 s).
  uint32_t life_after_release_ms = 300000;
  // How the bound ends the process; null: EndReporterProcess.
  LifeBound::EndFn end_process = nullptr;
  static FlowSettings Defaults();
};

// Values of the process beside the report object.
struct ReportProcessState {
  std::atomic<HANDLE> full_dump_thread{nullptr};  // started by the progress dialog
  std::atomic<int> inventory_busy{0};
  bool no_tick_count = false;  // flags bit 2: report file names without the tick count
  uint32_t language = 0;       // the block's LCID
  ULONG_PTR gdiplus_token = 0;
};
ReportProcessState& ProcessState();

class CBugReportInfo {
 public:
  CBugReportInfo(ReportSteps& steps, const FlowSettings& settings);
  ~CBugReportInfo();
  CBugReportInfo(const CBugReportInfo&) = delete;
  CBugReportInfo& operator=(const CBugReportInfo&) = delete;

  // The report object of this process (the last one made), for the threads that get no
  // parameter but a window.
  static CBugReportInfo* Current();

  // The intake of `command_line` and the start of the work; false when no crash block was
  // taken (nothing else is done then, the exit event is never set).
  bool Init(std::u16string_view command_line);
  bool StartReportWork();
  // Sets the exit event: from here the crashed process may end.
  bool SignalCrashedProcess();
  // How long a wait before the release may be: `step_ms`, or what is left of the release
  // budget when that is less (logged with the step's name, then 0 once it has run out).
  uint32_t ReleaseWaitMs(uint32_t step_ms, const char16_t* step) const;
  // The tick count at which the release budget runs out: where a step that is not a wait
  // (the stack walk) stops.
  ULONGLONG ReleaseDeadlineMs() const { return started_ms + settings.release_budget_ms; }

  const CrashBlockCopy& block() const { return *crash_block; }
  bool silent() const;

  ReportSteps& steps;
  const FlowSettings settings;

  uint32_t crashed_process_id = 0;
  std::optional<CrashBlockCopy> crash_block;
  std::optional<ExtInfo> ext_info;
  WinCrashedProcess process;
  // The crashed process's real image, asked of the system at the intake (the block only claims
  // a program path).
  std::u16string crashed_image;
  HANDLE exit_event = nullptr;
  std::u16string crash_text;
  std::u16string crash_hash;
  std::string crash_info;
  std::string stack_signature;
  std::string call_stack_text;
  std::string first_module;
  std::string error_offset;
  std::string error_module;
  HANDLE inventory_thread = nullptr;
  ErrorModuleInfo error_module_info;
  HANDLE mid_dump_thread = nullptr;
  // Set once a dump thread outlived its wait: the dump writer is held by the crashed process's
  // memory, and no further dump is started (it would be held the same way, beside the first).
  std::atomic<bool> dump_writer_held{false};
  // Armed by the main flow once nothing but the reporter's own work is left.
  LifeBound life_bound;
  // The release budget counts from here (the report object is made just before the intake).
  const ULONGLONG started_ms = GetTickCount64();
  // What the stack walk and the crash text read of module names out of the crashed process,
  // together: each walk of the loader list takes its names from it.
  uint64_t loader_name_bytes_left = kLoaderNameBytes;
  // The loader list, read once for the stack walk and the crash text, and let go after the
  // text; `loader_read` once it was read whole.
  std::vector<LoaderModule> loader_modules;
  bool loader_read = false;

 private:
  bool PaseCmdLine(std::u16string_view command_line);
  void StartMidDump();
};

DWORD WINAPI InventoryThreadProc(void* info);
// Starts a thread that writes the dump of the kind from the steps' PrepareDump, logs
// `failure_line` (when not null) if no dump was written and stores 1 or 0 in `result` (when
// not null); null when the thread could not be started.
HANDLE StartDumpThread(CBugReportInfo& info, DumpKind kind, const char16_t* failure_line,
                       std::shared_ptr<std::atomic<int>> result = nullptr);
// Waits for a dump thread at most the setting's time, so that a held dump writer never keeps
// the crashed program held; past it the info's dump_writer_held is set. Closes and clears the
// handle; true when the thread ended.
bool JoinDumpThread(CBugReportInfo& info, HANDLE* thread, const char16_t* name);
// Starts the full-dump thread for the current report, which posts WM_CLOSE to `window` (when
// not null) once done; null when it could not be started.
HANDLE StartFullDumpThread(HWND window);

// The main flow after a successful Init; always 1.
int RunReport(CBugReportInfo& info);

// Starts the program to restart, when it is an existing program at the crashed process's real
// image or in its folder; anything else is logged and skipped.
bool RestartCrashProcess(CBugReportInfo& info);

// The program's work from its command line to its exit code (0, or 2 when the intake failed).
int RunBugReport(ReportSteps& steps, std::u16string_view command_line,
                 const FlowSettings& settings);

}  // namespace pavoke::reporter
