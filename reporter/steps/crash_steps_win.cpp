/*
 * Gives the report flow its concrete steps: they read the crash block and the report object, call
 * the analysis, file, registry and upload helpers, and store results back in the report for later
 * steps. The stack walk fills the module list and error module that the crash text uses, and the
 * text's hash then keys the full-dump policy, so the order is walk, text, policy. The network
 * steps are passed on to one ReportRoad. BugReportMain sets up logging, runs the flow over the
 * process's command line and closes the logger.
 */
#include "reporter/steps/crash_steps.h"

#include <algorithm>

#include "reporter/analysis/dump_preparation.h"
#include "reporter/analysis/minidump_win.h"
#include "reporter/analysis/process_reader_win.h"
#include "reporter/analysis/stack_walk_win.h"
#include "reporter/common/file_inventory_win.h"
#include "reporter/common/registry_values_win.h"
#include "reporter/common/report_config_win.h"
#include "reporter/common/report_files_win.h"
#include "reporter/common/report_log.h"
#include "reporter/common/system_info_win.h"
#include "reporter/flow/bug_report_info.h"
#include "reporter/logger/report_logger.h"
#include "reporter/trust/trust_win.h"

namespace pavoke::reporter {
namespace {

constexpr char16_t kModule[] = u"bugreport";

// The line goes in as an argument, not as the format, so a percent sign in a path or message is
// printed as it stands.
void Log(const std::u16string& line) { LogWrite(kModule, u"%s", line); }

// The crashed program's path, which names every report file.
std::u16string ProgramOf(const CBugReportInfo& info) {
  return info.block().String(BlockString::kModulePath);
}

std::u16string AppOf(const CBugReportInfo& info) {
  return info.block().String(BlockString::kAppName);
}

// Rebuilds an exception record from the block's facts, because GetExceptionName takes a record.
std::u16string ExceptionText(const CrashBlockCopy& block) {
  const ExceptionFacts facts = ExceptionOf(block);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = facts.code;
  record.ExceptionAddress = reinterpret_cast<void*>(static_cast<uintptr_t>(facts.address));
  // The count comes from the crash block, and the record has room for 15 parameters: a count of 40
  // becomes 15, which keeps the loop inside the array.
  record.NumberParameters = std::min<DWORD>(facts.parameter_count, EXCEPTION_MAXIMUM_PARAMETERS);
  for (DWORD i = 0; i < record.NumberParameters; ++i) {
    record.ExceptionInformation[i] = static_cast<ULONG_PTR>(facts.parameters[i]);
  }
  return GetExceptionName(&record);
}

// Fits GetFileInfoText, with its references and int flag, to the pointer form the text helpers
// call. The three pointers are written through unchecked, so the caller must pass real ones.
std::u16string FileInfo(const std::u16string& path, std::u16string* copyright,
                        std::u16string* signer, bool* untrusted) {
  int untrusted_flag = 0;
  const std::u16string text =
      GetFileInfoText(path, *copyright, *signer, untrusted_flag, &IsTrustedSigner);
  *untrusted = untrusted_flag != 0;
  return text;
}

}  // namespace

// These helpers stay the same for the object's life; WriteCrashText copies them and sets the
// per-report limits on the copy.
CrashSteps::CrashSteps() : log_(&Log) {
  helpers_.os_cpu_line = &GetOsCpuLine;
  helpers_.exception_name = &ExceptionText;
  helpers_.file_info = &FileInfo;
  helpers_.create_txt_file = &CreateTxtFile;
}

void CrashSteps::AddEventLog(const std::u16string& app_name, const char16_t* event) {
  // The namespace is needed: unqualified, the name finds this member, the C string converts back
  // to a u16string, and the call recurses without end.
  reporter::AddEventLog(app_name.c_str(), event);
}

void CrashSteps::ReadInternalMode(const std::u16string& app_name) {
  ReadUseInterMod(app_name.c_str());
}

bool CrashSteps::WriteDump(CBugReportInfo& info, DumpKind kind) {
  return PrepareDump(info, kind)();
}

// Gathers what the dump needs into a shared job and returns a function that touches neither the
// report nor this object. Copies of that function share one job, and the last to go closes the
// process handle.
std::function<bool()> CrashSteps::PrepareDump(CBugReportInfo& info, DumpKind kind) {
  // The dump's own copies: its thread may be left writing after the report has ended.
  struct Job {
    CrashBlockCopy block;
    HANDLE process = nullptr;
    DWORD process_id = 0;
    std::u16string app;
    std::u16string path;
    uint32_t type = 0;
    AnalysisLog log;
    ~Job() {
      if (process != nullptr) CloseHandle(process);
    }
  };
  // The temporary Job is copied into the shared one and then destroyed. Its handle is still null,
  // so nothing is closed; set the handle only after this line, or the copy would hold a closed
  // one.
  auto job = std::make_shared<Job>(Job{info.block()});
  if (HANDLE own = info.process.handle()) {
    DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &job->process, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  }
  job->process_id = info.crashed_process_id;
  job->app = AppOf(info);
  job->type = static_cast<uint32_t>(kind);
  job->path = GetDumpFilePath(ProgramOf(info).c_str(), job->type);
  job->log = log_;
  return [job] {
    DumpRequest request;
    request.process = job->process;
    request.process_id = job->process_id;
    request.block = &job->block;
    request.type = job->type;
    request.path = job->path;
    const std::u16string app = job->app;
    // The app name is captured by value, so the callback does not depend on the job or the report.
    request.clear_full_dump_policy = [app] { reporter::WriteFullDumpPolicy(0, u"", app.c_str()); };
    request.log = job->log;
    return reporter::WriteDump(request);
  };
}

void CrashSteps::WalkStack(CBugReportInfo& info, bool mini_dump_written) {
  // The text's module list takes the same list: the crashed process is read once for both.
  HandleProcess reader(info.process.handle());
  // The read also leaves its remaining name budget in the report, which WriteCrashText goes on
  // using.
  info.loader_modules =
      ReadLoaderModules(reader, info.block().Word(field::kProcessPeb), info.block().layout(), log_,
                        nullptr, &info.loader_name_bytes_left);
  // Reached only when the read has returned, so a read that throws does not mark the list as
  // usable.
  info.loader_read = true;
  WalkBounds bounds;
  bounds.deadline_ms = info.ReleaseDeadlineMs();
  bounds.modules = &info.loader_modules;
  const CallStackResult walk = WalkCallStack(info.process.handle(), info.block(), mini_dump_written,
                                             SystemErrorModuleQuery(log_), log_, bounds);
  info.call_stack_text = walk.call_stack;
  info.stack_signature = walk.stack_signature;
  info.first_module = walk.first_module;
  info.error_module = walk.error_module;
  info.error_offset = walk.error_offset;
  info.error_module_info = walk.error_info;
}

// Turns the walk's stored results into the text and its hash. The text, hash and crash information
// are kept in the report even when the file could not be written; the return value speaks for the
// file alone.
bool CrashSteps::WriteCrashText(CBugReportInfo& info) {
  // Filled by position, so the order here must follow CallStackResult's members.
  const CallStackResult walk{info.call_stack_text, info.stack_signature, info.first_module,
                             info.error_module,    info.error_offset,    info.error_module_info};
  // The module list's file information waits with the rest before the release.
  CrashTextHelpers helpers = helpers_;
  helpers.module_info_ms = info.ReleaseWaitMs(helpers_.module_info_ms, u"the module list");
  // Without the walk's list (its allocation failed), the text reads what the budget has left.
  helpers.name_bytes_left = &info.loader_name_bytes_left;
  if (info.loader_read) helpers.modules = &info.loader_modules;
  const CrashText text = ComposeCrashText(info.process.handle(), info.block(), walk,
                                          GetTxtReportPath(ProgramOf(info).c_str()), helpers, log_);
  // Swapping with an empty vector gives the memory back, which clear() need not do. The flag falls
  // with it, so a second call does not take the emptied list for a read one.
  std::vector<LoaderModule>().swap(info.loader_modules);
  info.loader_read = false;
  info.crash_text = text.text;
  info.crash_hash = text.crash_hash;
  info.crash_info = text.crash_info;
  return text.written;
}

void CrashSteps::WriteInventory(const std::u16string& app_name) {
  const CBugReportInfo* info = CBugReportInfo::Current();
  // Only the app name is passed in, so the path comes from the current report; with no report, no
  // inventory is written.
  if (info == nullptr) return;
  LogFilesMd5ToFile(GetMd5FilePath(ProgramOf(*info).c_str()), app_name);
}

HANDLE CrashSteps::StartSummaryUpload(CBugReportInfo& info) { return road_.StartSummary(info); }

bool CrashSteps::SummaryAcknowledged() { return road_.Acknowledged(); }

std::optional<int> CrashSteps::ConfigResult() { return CopyReportConfig().status; }

void CrashSteps::SendDetails(CBugReportInfo& info, const std::u16string& description,
                             const std::u16string& account, bool detail) {
  road_.SendDetails(info, description, account, detail);
}

void CrashSteps::SendUserActions(CBugReportInfo& info, const uint32_t (&actions)[5]) {
  road_.SendUserActions(info, actions);
}

std::optional<uint32_t> CrashSteps::FullDumpFlagToSet(CBugReportInfo& info) {
  return road_.FullDumpFlag(info);
}

// The hash must already be set by WriteCrashText, since the policy is looked up by hash and app
// name.
bool CrashSteps::FullDumpWanted(CBugReportInfo& info) {
  return ReadFullDumpPolicy(info.crash_hash, AppOf(info).c_str());
}

// Uses the same hash and app name as FullDumpWanted, so that the flag can be found again for the
// same crash.
void CrashSteps::WriteFullDumpPolicy(CBugReportInfo& info, uint32_t flag) {
  reporter::WriteFullDumpPolicy(flag, info.crash_hash, AppOf(info).c_str());
}

int BugReportMain() {
  // The sink and flush are set before the steps exist, so shared code can log from the first step
  // on.
  SetReportLogSink(&Log);
  SetReportLogFlush([] { ReportLogger::Instance().Flush(); });
  CrashSteps steps;
  const WCHAR* line = GetCommandLineW();
  const int exit_code =
      RunBugReport(steps, line != nullptr ? U(line) : u"", FlowSettings::Defaults());
  // Closed only once the flow has returned, because its steps log until then.
  ReportLogger::Instance().Close();
  return exit_code;
}

}  // namespace pavoke::reporter
