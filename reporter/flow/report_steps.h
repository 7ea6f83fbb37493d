// The work that the reporter's main flow orders but other parts of the reporter do: the dumps,
// the stack walk, the crash text, the file inventory, the reporter's files and registry values,
// the upload, the server configuration and the dialogs. The flow calls them in its order and
// on its threads; each states what a failure means to the flow.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "reporter/logger/windows_text.h"

namespace pavoke::reporter {

class CBugReportInfo;

// Minidump types of the mini, mid and full dump.
enum class DumpKind : uint32_t { kMini = 32, kMid = 2400, kFull = 2407 };

class ReportSteps {
 public:
  virtual ~ReportSteps() = default;

  // Counts the crash in the application's event counters ("CrashCount").
  virtual void AddEventLog(const std::u16string& app_name, const char16_t* event) = 0;
  // Reads the application's "bUseInterMod" registry value (internal mode).
  virtual void ReadInternalMode(const std::u16string& app_name) = 0;
  // Writes a dump of the crashed process; false when no dump file was written.
  virtual bool WriteDump(CBugReportInfo& info, DumpKind kind) = 0;
  // The dump's work, taken on the calling thread and run on a dump thread that the flow may
  // stop waiting for (the crashed process's memory can hold the writer for ever): what it
  // needs is its own, so that it may outlive the report. By default WriteDump on the info.
  virtual std::function<bool()> PrepareDump(CBugReportInfo& info, DumpKind kind) {
    return [this, &info, kind] { return WriteDump(info, kind); };
  }
  // Walks the crashing thread's stack into the info's stack fields.
  virtual void WalkStack(CBugReportInfo& info, bool mini_dump_written) = 0;
  // Composes the crash text, hash and CrashInfo into the info and writes the text report;
  // false when the file was not written.
  virtual bool WriteCrashText(CBugReportInfo& info) = 0;
  // Writes the file inventory of the application (on the inventory thread).
  virtual void WriteInventory(const std::u16string& app_name) = 0;

  // Starts the summary upload's thread; null when none was started.
  virtual HANDLE StartSummaryUpload(CBugReportInfo& info) = 0;
  // Whether the summary's acknowledgement has arrived (polled without a lock).
  virtual bool SummaryAcknowledged() = 0;
  // The full-dump policy for this crash: whether a full dump is wanted.
  virtual bool FullDumpWanted(CBugReportInfo& info) = 0;
  // Shows the progress dialog that starts the full-dump thread through StartFullDumpThread
  // with its own window and keeps the handle in ReportProcessState; returns when it closes.
  virtual void ShowFullDumpProgress(CBugReportInfo& info) = 0;
  // Shows the report dialog; true when it ended with OK and its restart box ticked.
  virtual bool ShowReportDialog(CBugReportInfo& info, bool restart_ticked) = 0;
  // The result code the acknowledgement carried in the server configuration; none when no
  // configuration arrived.
  virtual std::optional<int> ConfigResult() = 0;
  // Sends the details (CMD4); with `detail` the crash text and the detail package go too.
  virtual void SendDetails(CBugReportInfo& info, const std::u16string& description,
                           const std::u16string& account, bool detail) = 0;
  // Sends the user's choices (CMD5); actions of 0xFFFFFFFF are left out.
  virtual void SendUserActions(CBugReportInfo& info, const uint32_t (&actions)[5]) = 0;
  // The registry flag to record for this crash's full-dump policy; none when nothing is to be
  // recorded.
  virtual std::optional<uint32_t> FullDumpFlagToSet(CBugReportInfo& info) = 0;
  virtual void WriteFullDumpPolicy(CBugReportInfo& info, uint32_t flag) = 0;
};

// The steps as this reporter has them so far: each logs that it is not built and reports
// failure (no dump, no text, no upload, no dialog), never success.
class PendingSteps : public ReportSteps {
 public:
  void AddEventLog(const std::u16string& app_name, const char16_t* event) override;
  void ReadInternalMode(const std::u16string& app_name) override;
  bool WriteDump(CBugReportInfo& info, DumpKind kind) override;
  void WalkStack(CBugReportInfo& info, bool mini_dump_written) override;
  bool WriteCrashText(CBugReportInfo& info) override;
  void WriteInventory(const std::u16string& app_name) override;
  HANDLE StartSummaryUpload(CBugReportInfo& info) override;
  bool SummaryAcknowledged() override;
  bool FullDumpWanted(CBugReportInfo& info) override;
  void ShowFullDumpProgress(CBugReportInfo& info) override;
  bool ShowReportDialog(CBugReportInfo& info, bool restart_ticked) override;
  std::optional<int> ConfigResult() override;
  void SendDetails(CBugReportInfo& info, const std::u16string& description,
                   const std::u16string& account, bool detail) override;
  void SendUserActions(CBugReportInfo& info, const uint32_t (&actions)[5]) override;
  std::optional<uint32_t> FullDumpFlagToSet(CBugReportInfo& info) override;
  void WriteFullDumpPolicy(CBugReportInfo& info, uint32_t flag) override;
};

}  // namespace pavoke::reporter
