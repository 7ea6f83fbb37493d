/*
 * Takes a crash from the command line and starts the work on it, while the crashed process waits
 * to be released. Init fills the report object from the intake, then StartReportWork runs the
 * stack walk and the crash text in turn and leaves the mid dump and the inventory to threads. Each
 * wait for a dump draws on one release budget, counted from the object's creation. A dump thread
 * that outlasts its wait sets dump_writer_held, and no new dump is started after that. Dump
 * threads own their job, so they can go on after the caller has stopped waiting.
 */
#include "reporter/flow/bug_report_info.h"

#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "app/crash/block/crash_block.h"
#include "reporter/common/report_files_win.h"
#include "reporter/logger/report_logger.h"

namespace pavoke::reporter {
namespace {

constexpr char16_t kModule[] = u"bugreport";

// Points to the last report object made, without owning it; atomic because threads read it through
// Current.
std::atomic<CBugReportInfo*> g_current{nullptr};

// The view need not end in a null, which the system call requires, hence the copy. An empty line
// gives the program's own path, as CommandLineToArgvW defines. The array is one block, freed with
// a single LocalFree; on failure the result is empty.
std::vector<std::u16string> SplitArguments(std::u16string_view command_line) {
  std::vector<std::u16string> arguments;
  const std::u16string line(command_line);
  int count = 0;
  if (LPWSTR* argv = CommandLineToArgvW(W(line.c_str()), &count)) {
    for (int i = 0; i < count; ++i) arguments.emplace_back(U(argv[i]));
    LocalFree(argv);
  }
  return arguments;
}

HANDLE StartThread(LPTHREAD_START_ROUTINE procedure, void* parameter) {
  return CreateThread(nullptr, 0, procedure, parameter, 0, nullptr);
}

// The walk and the text read what the crashed process holds: an allocation that fails there
// ends that step, never the report, and the release still comes.
template <typename Step>
bool Guarded(const char16_t* name, Step&& step) {
  // Only a failed allocation is caught; other exceptions pass through.
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
    LogWrite(kModule, u"%s: out of memory, left out", name);
    return false;
  }
}

}  // namespace

FlowSettings FlowSettings::Defaults() { return FlowSettings{}; }

ReportProcessState& ProcessState() {
  // Made on first use and kept to the end of the process, so threads can use it after the report
  // object is gone.
  static ReportProcessState state;
  return state;
}

CBugReportInfo::CBugReportInfo(ReportSteps& report_steps, const FlowSettings& flow_settings)
    : steps(report_steps), settings(flow_settings) {
  g_current = this;
}

CBugReportInfo::~CBugReportInfo() {
  CBugReportInfo* self = this;
  // Clears the pointer only while it still names this object; a report made later stays current.
  g_current.compare_exchange_strong(self, nullptr);
  for (HANDLE h : {inventory_thread, mid_dump_thread, exit_event}) {
    if (h != nullptr) CloseHandle(h);
  }
}

CBugReportInfo* CBugReportInfo::Current() { return g_current; }

bool CBugReportInfo::silent() const {
  // Reads the crash block, so it may be called only after Init has succeeded.
  return (block().U32(field::kFlags) & app::kCrashFlagSilent) != 0;
}

// The process id, exit event and extended info are stored before the check, so they are kept even
// when the intake fails; the destructor then closes the event. The block and the image path are
// set only on success.
bool CBugReportInfo::PaseCmdLine(std::u16string_view command_line) {
  const Intake intake =
      TakeCrash(SplitArguments(command_line), command_line, process, kBuildLayout,
                [](const std::u16string& line) { LogWrite(kModule, u"%s", line); });
  crashed_process_id = intake.bug_info.process_id;
  if (intake.bug_info.exit_event != 0) {
    exit_event = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(intake.bug_info.exit_event));
  }
  ext_info = intake.ext_info;
  if (!intake.bug_info_taken || !intake.block) return false;
  crash_block = intake.block;
  crashed_image = process.ImagePath();
  return true;
}

bool CBugReportInfo::Init(std::u16string_view command_line) {
  if (!PaseCmdLine(command_line)) return false;
  const std::u16string app_name = block().String(BlockString::kAppName);
  steps.AddEventLog(app_name, u"CrashCount");
  steps.ReadInternalMode(app_name);
  // Both values are stored before StartReportWork, because the dump and text files it makes are
  // named by them.
  ProcessState().no_tick_count = (block().U32(field::kFlags) & app::kCrashFlagNoTickCount) != 0;
  ProcessState().language = block().U32(field::kLcid);
  // The report file names take both flags and the tick count from here on.
  SetNoTimeStampFlag(ProcessState().no_tick_count);
  SetReportTickCount(block().U32(field::kTickCount));
  SetLcidPreference(ProcessState().language);
  return StartReportWork();
}

bool CBugReportInfo::StartReportWork() {
  const uint64_t saved_base = block().Word(field::kSavedStackBase);
  const uint64_t saved_limit = block().Word(field::kSavedStackLimit);
  // Either saved bound being zero means the thread's stack was not replaced, and the TEB is left
  // alone.
  if (saved_base == 0 || saved_limit == 0) {
    // Shared with the thread, which may store its result after the wait below has given up and
    // this function has returned.
    auto written = std::make_shared<std::atomic<int>>(0);
    HANDLE mini_thread = StartDumpThread(*this, DumpKind::kMini, nullptr, written);
    // The dump counts only when the thread ended in time and also wrote it; one finished later is
    // treated as missing.
    const bool mini = JoinDumpThread(*this, &mini_thread, u"mini dump") && written->load() == 1;
    if (!mini) LogWrite(kModule, u"[2]创建mini dump文件失败");
    Guarded(u"the stack walk", [&] { steps.WalkStack(*this, mini); });
    bool text = false;
    Guarded(u"the crash text", [&] { text = steps.WriteCrashText(*this); });
    if (!text) LogWrite(kModule, u"[2]创建bug info txt文件失败");
    StartMidDump();
  } else {
    // The crash client moved the thread to a fresh stack: the walk needs the overflowed
    // stack's bounds in the TEB (NT_TIB's StackBase and StackLimit, the second and third word).
    const uint64_t teb = block().Word(field::kCrashThreadTeb);
    // With 8-byte words StackBase is at teb + 8 and StackLimit at teb + 16; with 4-byte words they
    // are at 4 and 8.
    const uint32_t word = WordSize(kBuildLayout);
    const uint64_t base = ReadRemotePointer(process, teb, word);
    const uint64_t limit = ReadRemotePointer(process, teb, 2 * word);
    bool written = false;
    // Without both old bounds there would be nothing to restore, so the TEB is not changed.
    if (base != 0 && limit != 0) {
      written = process.WriteWord(teb + word, saved_base);
      // The write stands before the ||, so it is tried even if the first failed; one success is
      // enough to need the restore below.
      written = process.WriteWord(teb + 2 * word, saved_limit) || written;
      LogWrite(kModule, u"stack overflow: TEB %p stack %p-%p set to the saved %p-%p: %d",
               reinterpret_cast<void*>(teb), reinterpret_cast<void*>(base),
               reinterpret_cast<void*>(limit), reinterpret_cast<void*>(saved_base),
               reinterpret_cast<void*>(saved_limit), written);
    }
    Guarded(u"the stack walk", [&] { steps.WalkStack(*this, false); });
    bool text = false;
    Guarded(u"the crash text", [&] { text = steps.WriteCrashText(*this); });
    if (!text) LogWrite(kModule, u"[1]创建bug info txt文件失败");
    StartMidDump();
    if (written) {
      const bool restored =
          process.WriteWord(teb + word, base) && process.WriteWord(teb + 2 * word, limit);
      LogWrite(kModule, u"stack overflow: TEB stack restored: %d", restored);
    }
  }
  inventory_thread = StartThread(&InventoryThreadProc, this);
  return true;
}

bool CBugReportInfo::SignalCrashedProcess() {
  SetEvent(exit_event);
  return true;
}

uint32_t CBugReportInfo::ReleaseWaitMs(uint32_t step_ms, const char16_t* step) const {
  // For example, with a budget of 60000 ms, 50000 spent and a step of 30000, the wait is 10000.
  // Comparing before subtracting keeps the unsigned difference from wrapping once the budget is
  // spent.
  const ULONGLONG spent = GetTickCount64() - started_ms;
  const ULONGLONG left =
      spent < settings.release_budget_ms ? settings.release_budget_ms - spent : 0;
  if (left >= step_ms) return step_ms;
  LogWrite(kModule, u"%s waits %u ms: what is left of the %u ms before the release", step,
           static_cast<uint32_t>(left), settings.release_budget_ms);
  return static_cast<uint32_t>(left);
}

void CBugReportInfo::StartMidDump() {
  if (dump_writer_held) {
    LogWrite(kModule, u"mid dump not started: the dump writer is still held");
    return;
  }
  mid_dump_thread = StartDumpThread(*this, DumpKind::kMid, u"[2]创建mid dump文件失败");
}

namespace {

// A dump thread's own: the thread may outlive the report object.
struct DumpJob {
  // May be empty; the job then counts as a dump that was not written.
  std::function<bool()> work;
  const char16_t* failure_line = nullptr;
  std::shared_ptr<std::atomic<int>> result;
  HWND close_window = nullptr;
};

DWORD WINAPI DumpThreadProc(void* parameter) {
  // The thread owns the job from here and frees it on return. The result is stored before the
  // thread ends, so whoever has joined it reads the final value; the window is told last.
  std::unique_ptr<DumpJob> job(static_cast<DumpJob*>(parameter));
  const bool written = job->work && job->work();
  if (!written && job->failure_line != nullptr) LogWrite(kModule, u"%s", job->failure_line);
  if (job->result) job->result->store(written ? 1 : 0);
  if (job->close_window != nullptr) PostMessageW(job->close_window, WM_CLOSE, 0, 0);
  return 0;
}

HANDLE StartJob(std::unique_ptr<DumpJob> job) {
  HANDLE thread = StartThread(&DumpThreadProc, job.get());
  // Ownership passes only when the thread exists; otherwise the job is freed here. release() just
  // forgets the pointer, so it does not matter if the thread has already finished with the job.
  if (thread != nullptr) job.release();
  return thread;
}

}  // namespace

HANDLE StartDumpThread(CBugReportInfo& info, DumpKind kind, const char16_t* failure_line,
                       std::shared_ptr<std::atomic<int>> result) {
  auto job = std::make_unique<DumpJob>();
  // PrepareDump runs on the caller's thread; only the work it returns runs on the new one.
  job->work = info.steps.PrepareDump(info, kind);
  job->failure_line = failure_line;
  job->result = std::move(result);
  return StartJob(std::move(job));
}

bool JoinDumpThread(CBugReportInfo& info, HANDLE* thread, const char16_t* name) {
  // A thread that could not be started counts as a failed dump but does not mark the writer as
  // held.
  if (*thread == nullptr) return false;
  const uint32_t limit_ms = info.ReleaseWaitMs(info.settings.dump_join_ms, name);
  // With a limit of 0 this still recognizes a thread that has already ended.
  const bool ended = WaitForSingleObject(*thread, limit_ms) == WAIT_OBJECT_0;
  if (!ended) {
    info.dump_writer_held = true;
    LogWrite(kModule, u"%s thread still running after %u ms: the crashed process is released", name,
             limit_ms);
  }
  // Closing the handle does not stop the thread; it runs on with its own job.
  CloseHandle(*thread);
  *thread = nullptr;
  return ended;
}

DWORD WINAPI InventoryThreadProc(void* parameter) {
  auto* info = static_cast<CBugReportInfo*>(parameter);
  ProcessState().inventory_busy = 1;
  info->steps.WriteInventory(info->block().String(BlockString::kAppName));
  ProcessState().inventory_busy = 0;
  return 0;
}

// The thread is started even with no report or a held writer: its work is then empty, so it logs
// the failure and still posts WM_CLOSE, and the window does not wait for a dump that never comes.
HANDLE StartFullDumpThread(HWND window) {
  auto job = std::make_unique<DumpJob>();
  job->close_window = window;
  job->failure_line = u"full dmp fail";
  CBugReportInfo* info = CBugReportInfo::Current();
  if (info != nullptr && !info->dump_writer_held) {
    job->work = info->steps.PrepareDump(*info, DumpKind::kFull);
  } else if (info != nullptr) {
    LogWrite(kModule, u"full dump not started: the dump writer is still held");
  }
  return StartJob(std::move(job));
}

}  // namespace pavoke::reporter
