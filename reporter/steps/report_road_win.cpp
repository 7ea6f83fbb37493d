/*
 * Carries the report to the server through one uploader, made on first use from a snapshot of the
 * report and shared with the summary's thread. The summary, the details, the user's choices and
 * the helper tool's download all go through it. For the details, GetDetail2 prefers the package of
 * the crashed program's own plug-in and otherwise has a zip built from the dump, text, inventory
 * and logs. The server configuration is process-wide: an uploader callback parses it, and the
 * full-dump rule and log filters read it from there.
 */
#include "reporter/steps/report_road_win.h"

#include "reporter/analysis/crash_text.h"
#include "reporter/analysis/process_memory.h"
#include "reporter/common/file_inventory.h"
#include "reporter/common/machine_id_win.h"
#include "reporter/common/net_bar_win.h"
#include "reporter/common/registry_values_win.h"
#include "reporter/common/report_config_win.h"
#include "reporter/common/report_files_win.h"
#include "reporter/common/report_paths.h"
#include "reporter/common/report_strings_win.h"
#include "reporter/common/system_info_win.h"
#include "reporter/common/text_helpers.h"
#include "reporter/detail/detail_package_win.h"
#include "reporter/detail/log_info_plugin_win.h"
#include "reporter/flow/bug_report_info.h"
#include "reporter/logger/report_logger.h"

namespace pavoke::reporter {
namespace {

constexpr char16_t kModule[] = u"bugreport";
// The inventory gets this long in the detail package, then this much more once told to stop.
constexpr DWORD kInventoryWaitMs = 120000;
constexpr DWORD kInventoryStopMs = 2000;

void Log(const std::string& line) {
  LogWrite(kModule, u"%s", Utf8ToWide(line.data(), static_cast<int>(line.size())));
}

std::u16string ProgramOf(const CBugReportInfo& info) {
  return info.block().String(BlockString::kModulePath);
}
std::u16string AppOf(const CBugReportInfo& info) {
  return info.block().String(BlockString::kAppName);
}

// True only for an existing path that is not a directory; an empty path gives false.
bool IsFile(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(W(path.c_str()));
  return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Copies the report's facts into a value that no longer refers to the report, so the uploader can
// use it from another thread.
ReportFields FieldsOf(const CBugReportInfo& info) {
  const CrashBlockCopy& block = info.block();
  ReportFields f;
  f.account_text = block.AccountText();
  f.account_number = block.U32(field::kUin);
  f.app_name = AppOf(info);
  f.version_major = block.U16(field::kVersionMajor);
  f.version_minor = block.U16(field::kVersionMinor);
  f.version_build = block.U32(field::kVersionBuild);
  f.tool_version = block.ToolVersion();
  f.lcid = block.U32(field::kLcid);
  f.silent = info.silent();
  f.exception_address = ExceptionOf(block).address;
  f.restart_command_line = block.String(BlockString::kRestartCommandLine);
  f.block_word_48 = block.U32(field::kUin2);
  f.crash_info = info.crash_info;
  f.error_offset = info.error_offset;
  f.first_module = AnsiToWide(info.first_module.data(), static_cast<int>(info.first_module.size()));
  // Without extra information the three fields keep their defaults.
  if (info.ext_info) {
    f.ext1 = info.ext_info->ext1;
    f.ext2 = info.ext_info->ext2;
    f.ext3 = info.ext_info->ext3;
  }
  f.cafe_tag = GetNetBarTag();
  f.internal_mode = IsInterMode() != 0;
  std::u16string user;
  // host_name receives the session's user name, and only in internal mode: otherwise the && stops
  // before the name is even asked for.
  if (f.internal_mode && GetSessionUserName(user)) f.host_name = user;
  f.machine_id = CMIDGenerator::Generate();
  GetOsVersion(f.os_platform, f.os_major, f.os_minor, f.os_build);
  return f;
}

// The detail package waits for the inventory thread, and stops it when it takes too long.
void WaitForInventory(CBugReportInfo& info) {
  // A reference, so that the null set at the end reaches the report: a second call returns at once
  // and the handle is not closed twice.
  HANDLE& thread = info.inventory_thread;
  if (thread == nullptr) return;
  // Waited on by its handle, not only while busy: a thread that has not begun yet still writes.
  if (WaitForSingleObject(thread, kInventoryWaitMs) == WAIT_TIMEOUT) {
    // On a timeout the thread is asked to stop and gets 2 s more, so the wait ends after 122 s at
    // the latest. It is not killed: closing the handle leaves a thread that is still running to
    // finish by itself.
    ProcessState().inventory_busy = 0;
    SetInventoryStop(1);
    WaitForSingleObject(thread, kInventoryStopMs);
  }
  CloseHandle(thread);
  thread = nullptr;
}

}  // namespace

ReportRoad::ReportRoad() = default;
ReportRoad::~ReportRoad() = default;

// The report is read only on the first call; later calls return the same uploader and ignore
// changes in the report. The crash hash and crash information must therefore be final before any
// sending starts.
ReportUploader& ReportRoad::Uploader(CBugReportInfo& info) {
  if (uploader_) return *uploader_;
  UploadContext context;
  const ReportFields fields = FieldsOf(info);
  // The callbacks capture copies, not the report or the road, because the summary's thread may
  // call them after both are gone.
  context.fields = [fields] { return fields; };
  const std::u16string url = GetBRString(u"BR_SERVER_URL");
  context.server_url = ToUtf8(url);
  context.apply_config = [](const std::string& text, int result) {
    return ParseProcessConfig(text.c_str(), result);
  };
  context.config_result = [] { return CopyReportConfig().status; };
  const std::u16string hash = info.crash_hash;
  const std::u16string app = AppOf(info);
  const uint32_t account = fields.account_number;
  // The configuration is read when the callback runs, not here, so the rule applied is the one in
  // force by then.
  context.set_full_dump_flag = [hash, app, account] {
    int flag = 0;
    if (!NeedSetFDumpFlag(CopyReportConfig(), account, flag)) {
      Log("SetFDumpFlag - No need to set FDump flag!");
      return false;
    }
    return WriteFullDumpPolicy(static_cast<uint32_t>(flag), hash, app.c_str());
  };
  context.log = &Log;
  uploader_ = std::make_shared<ReportUploader>(std::move(context));
  return *uploader_;
}

HANDLE ReportRoad::StartSummary(CBugReportInfo& info) {
  // Called for its effect: it makes uploader_, which the next line shares with the thread and
  // which would otherwise still be null.
  Uploader(info);
  return ReportUploader::StartCMD3Thread(uploader_);
}

// False as well before anything has been sent, when there is no uploader yet.
bool ReportRoad::Acknowledged() const { return uploader_ && uploader_->acknowledged() == 1; }

// Whether the rule applies and which flag it gives are separate answers: a flag of 0 is still
// returned as a value, and only a refusal gives none.
std::optional<uint32_t> ReportRoad::FullDumpFlag(const CBugReportInfo& info) const {
  int flag = 0;
  if (!NeedSetFDumpFlag(CopyReportConfig(), info.block().U32(field::kUin), flag))
    return std::nullopt;
  return static_cast<uint32_t>(flag);
}

void ReportRoad::SendDetails(CBugReportInfo& info, const std::u16string& description,
                             const std::u16string& account, bool detail) {
  DetailInput input;
  input.description = description;
  input.account = account;
  input.detail = detail;
  const std::u16string full_dump = GetDumpFilePath(ProgramOf(info).c_str(), 2407);
  // Only the full dump's title goes into the details here, and only if the file exists; otherwise
  // the stem stays empty.
  if (IsFile(full_dump)) GetFileTitleText(input.full_dump_stem, full_dump);
  input.crash_text = info.crash_text;
  // The package is built only when the uploader asks for it: type 2400 for the mid dump, else 32.
  // The lambda refers to the report and this road, so it must not be called after either is gone.
  input.package = [this, &info](bool mid_dump) { return GetDetail2(info, mid_dump ? 2400 : 32); };
  Uploader(info).SendCMD4(input);
}

void ReportRoad::SendUserActions(CBugReportInfo& info, const uint32_t (&actions)[5]) {
  Uploader(info).SendCMD5(actions);
}

std::u16string ReportRoad::GetCopiedLogPath(const CBugReportInfo& info) {
  // The logs are copied once per road. An empty result is remembered too, so a copy that yielded
  // no path is not tried again.
  if (!copied_log_) {
    std::u16string out;
    CopyLogFiles(ProgramOf(info), GetReportFolder(), out);
    copied_log_ = out;
  }
  return *copied_log_;
}

// True means the file has arrived, not that its signer was accepted: that is
// HelperTool::IsTrusted's check, which the caller needs before running the tool.
bool ReportRoad::DownloadHelperTool(CBugReportInfo& info, HelperTool& tool) {
  const std::string url =
      "http://" + std::string(settings::kHelperToolHost) + ":8080/site_media/ZIVovurerIzava.exe";
  return tool.Download(Uploader(info), url, GetHelperToolFolder(GetReportFolder()),
                       kHelperToolDeadlineMs, &Log);
}

std::string ReportRoad::GetDetail2(CBugReportInfo& info, uint32_t dump_type) {
  const CrashBlockCopy& block = info.block();
  const std::u16string program = ProgramOf(info);
  LogInfoArguments arguments;
  arguments.block = block.Bytes(field::kSize);
  arguments.crash_hash = info.crash_hash;
  arguments.mini_dump = GetDumpFilePath(program.c_str(), 32);
  arguments.text_report = GetTxtReportPath(program.c_str());
  const PluginSignerCheck signer_check = [](const HeldFile& file, std::u16string& signer) {
    return file.IsTrusted(signer);
  };
  std::string package;
  // A plug-in package is returned as it is, without waiting for the inventory. On false the zip
  // below is built instead.
  if (GetPluginPackage(block.LogInfoModule(), info.crashed_image,
                       static_cast<uint32_t>(block.Word(field::kLogInfoOffset)), arguments,
                       signer_check, package, &Log)) {
    return package;
  }

  // One copy serves both the seen bits and the filters, so they belong together even if the
  // summary's thread applies a new configuration meanwhile.
  const ReportConfig config = CopyReportConfig();
  DetailSources sources;
  sources.dump_type = dump_type;
  sources.app_name = AppOf(info);
  // Any type other than 2400 takes the path of dump 32, while dump_type keeps the value passed in.
  sources.dump_path = GetDumpFilePath(program.c_str(), dump_type == 2400 ? 2400 : 32);
  sources.text_path = arguments.text_report;
  // Handed over as a callback, so the wait happens while the zip is built and not before.
  sources.wait_for_inventory = [&info] { WaitForInventory(info); };
  sources.inventory_path = GetMd5FilePath(program.c_str());
  // The filters need both a KX program and a configuration that carried them; otherwise the filter
  // fields stay unset and no logs are copied through this source.
  sources.apply_log_filters = IsKXApp(program) && (config.seen & kSeenLogFilters) != 0;
  if (sources.apply_log_filters) {
    sources.log_filters = config.log_filters;
    sources.call_stack = info.call_stack_text;
    sources.crash_hash = info.crash_hash;
    sources.address_text = PointerText(ExceptionOf(block).address);
    sources.session = block.U32(field::kUin2);
    sources.copied_log = [this, &info] { return GetCopiedLogPath(info); };
  }
  ReadExtRptFiles(sources.extra_files, sources.app_name.c_str());
  return BuildDetailZip(sources, &Log);
}

}  // namespace pavoke::reporter
