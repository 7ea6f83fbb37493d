// The reporter's two dialogs over the report in hand: the progress dialog of the full dump and
// the report dialog with its uploads.
#include "reporter/analysis/text_template.h"
#include "reporter/common/registry_values_win.h"
#include "reporter/common/report_config_win.h"
#include "reporter/common/report_files_win.h"
#include "reporter/common/report_strings_win.h"
#include "reporter/dialogs/progress_dialog_win.h"
#include "reporter/dialogs/report_dialog_win.h"
#include "reporter/flow/bug_report_info.h"
#include "reporter/steps/crash_steps.h"

namespace pavoke::reporter {

// Puts the crashed program's display name in place of AppCallName in the progress text.
void CrashSteps::ShowFullDumpProgress(CBugReportInfo& info) {
  TextTemplate filler;
  const std::u16string name = info.block().String(BlockString::kDisplayName);
  filler.SetValue(u"AppCallName", name.c_str());
  ShowProgressDialog(u"\r\n" + filler.Fill(GetBRString(u"BR_DMPING")));
}

// Copies the report's facts into the dialog's input and hands over the actions as callbacks. Those
// capture the report by reference, and some this object, so both must outlive the dialog's use of
// them.
bool CrashSteps::ShowReportDialog(CBugReportInfo& info, bool restart_ticked) {
  const CrashBlockCopy& block = info.block();
  const std::u16string program = block.String(BlockString::kModulePath);
  ReportDialogInput input;
  input.flags = block.U32(field::kFlags);
  input.account_number = block.U32(field::kUin);
  input.send_locked = block.U32(field::kSendOption);
  // Packs the version into one decimal number: 5.2 build 1234 gives 5000000 + 20000 + 1234 =
  // 5021234. The parts stay apart only while the minor is under 100 and the build under 10000. The
  // sum is 64-bit because a major of 4295 or more would overflow 32 bits.
  input.version = uint64_t{block.U16(field::kVersionMajor)} * 1000000u +
                  uint64_t{block.U16(field::kVersionMinor)} * 10000u +
                  block.U32(field::kVersionBuild);
  input.program_path = program;
  input.display_name = block.String(BlockString::kDisplayName);
  input.crash_signature = info.crash_hash;
  input.module_info = info.error_module_info;
  input.internal_mode = IsInterMode() != 0;
  // The paths are derived again from the program path with the same functions the writing steps
  // use, so both sides agree on the names. A path here does not mean the file exists.
  input.text_report = GetTxtReportPath(program.c_str());
  input.inventory = GetMd5FilePath(program.c_str());
  input.mid_dump = GetDumpFilePath(program.c_str(), static_cast<uint32_t>(DumpKind::kMid));
  input.full_dump = GetDumpFilePath(program.c_str(), static_cast<uint32_t>(DumpKind::kFull));

  ReportDialogServices services;
  // The updater, the helper tool and the uploads the answer asks for run under the life bound.
  services.answered = [&info] {
    info.life_bound.Arm(info.settings.life_after_release_ms, info.settings.end_process,
                        kExitReported);
  };
  services.acknowledged = [this] { return SummaryAcknowledged(); };
  // Passed as a function, not a value, so the dialog can see a configuration that arrives while it
  // is open.
  services.config = &CopyReportConfig;
  services.send_details = [this, &info](const std::u16string& description,
                                        const std::u16string& account, bool details_wanted) {
    SendDetails(info, description, account, details_wanted);
  };
  services.send_actions = [this, &info](const uint32_t(&actions)[5]) {
    SendUserActions(info, actions);
  };
  services.download_helper_tool = [this, &info](HelperTool& tool) {
    return road_.DownloadHelperTool(info, tool);
  };
  services.text = &GetBRString;
  return reporter::ShowReportDialog(restart_ticked, std::move(input), std::move(services));
}

}  // namespace pavoke::reporter
