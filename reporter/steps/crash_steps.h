// The reporter's own steps over its analysis and shared helpers: the dumps, the stack walk,
// the crash text, the event counters, the internal mode, the file inventory, the full-dump
// policy, the road to the server (summary, acknowledgement, details, the user's choices) and
// the two dialogs. MinGW only.
#pragma once

#include "reporter/analysis/crash_text_win.h"
#include "reporter/analysis/process_memory.h"
#include "reporter/flow/report_steps.h"
#include "reporter/steps/report_road_win.h"

namespace pavoke::reporter {

class CrashSteps : public PendingSteps {
 public:
  CrashSteps();

  void AddEventLog(const std::u16string& app_name, const char16_t* event) override;
  void ReadInternalMode(const std::u16string& app_name) override;
  bool WriteDump(CBugReportInfo& info, DumpKind kind) override;
  std::function<bool()> PrepareDump(CBugReportInfo& info, DumpKind kind) override;
  void WalkStack(CBugReportInfo& info, bool mini_dump_written) override;
  bool WriteCrashText(CBugReportInfo& info) override;
  void WriteInventory(const std::u16string& app_name) override;
  HANDLE StartSummaryUpload(CBugReportInfo& info) override;
  bool SummaryAcknowledged() override;
  bool FullDumpWanted(CBugReportInfo& info) override;
  std::optional<int> ConfigResult() override;
  void SendDetails(CBugReportInfo& info, const std::u16string& description,
                   const std::u16string& account, bool detail) override;
  void SendUserActions(CBugReportInfo& info, const uint32_t (&actions)[5]) override;
  std::optional<uint32_t> FullDumpFlagToSet(CBugReportInfo& info) override;
  void WriteFullDumpPolicy(CBugReportInfo& info, uint32_t flag) override;
  // The dialogs (dialog_steps_win.cpp).
  void ShowFullDumpProgress(CBugReportInfo& info) override;
  bool ShowReportDialog(CBugReportInfo& info, bool restart_ticked) override;

 private:
  ReportRoad road_;
  AnalysisLog log_;
  CrashTextHelpers helpers_;
};

// The Windows GUI entry: the reporter's flow with these steps over the process's command line.
int BugReportMain();

}  // namespace pavoke::reporter
