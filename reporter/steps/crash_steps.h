// The reporter's own steps over its analysis and shared helpers: the dumps, the stack walk,
// the crash text, the event counters, the internal mode, the file inventory and the full-dump
// policy, and the two dialogs. The upload is still the pending steps. MinGW only.
#pragma once

#include "reporter/analysis/crash_text_win.h"
#include "reporter/analysis/process_memory.h"
#include "reporter/flow/report_steps.h"

namespace pavoke::reporter {

class CrashSteps : public PendingSteps {
 public:
  CrashSteps();

  void AddEventLog(const std::u16string& app_name, const char16_t* event) override;
  void ReadInternalMode(const std::u16string& app_name) override;
  bool WriteDump(CBugReportInfo& info, DumpKind kind) override;
  void WalkStack(CBugReportInfo& info, bool mini_dump_written) override;
  bool WriteCrashText(CBugReportInfo& info) override;
  void WriteInventory(const std::u16string& app_name) override;
  bool FullDumpWanted(CBugReportInfo& info) override;
  void WriteFullDumpPolicy(CBugReportInfo& info, uint32_t flag) override;
  // The dialogs (dialog_steps_win.cpp).
  void ShowFullDumpProgress(CBugReportInfo& info) override;
  bool ShowReportDialog(CBugReportInfo& info, bool restart_ticked) override;

 private:
  AnalysisLog log_;
  CrashTextHelpers helpers_;
};

// The Windows GUI entry: the reporter's flow with these steps over the process's command line.
int BugReportMain();

}  // namespace pavoke::reporter
