// The report's road to the server: the crash summary (CMD3) on its thread with the
// acknowledgement and the server configuration it carries, the full-dump rule of that
// configuration, the details (CMD4) with the detail package, and the user's choices (CMD5).
// The configuration is the process's one (report_config_win.h). MinGW only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "reporter/common/server_config.h"
#include "reporter/trust/trust_win.h"
#include "reporter/upload/report_uploader_win.h"

namespace pavoke::reporter {

class CBugReportInfo;

class ReportRoad {
 public:
  ReportRoad();
  ~ReportRoad();

  // Starts CMD3 for the report; null when its thread did not start. The report's texts must
  // be complete (they are once the start-up is done).
  HANDLE StartSummary(CBugReportInfo& info);
  // Whether a non-empty acknowledgement was read.
  bool Acknowledged() const;
  // The full-dump rule's registry flag for the crashed program's account; none when the rule
  // says no.
  std::optional<uint32_t> FullDumpFlag(const CBugReportInfo& info) const;
  // CMD4; with `detail` the crash text and the detail package go with it.
  void SendDetails(CBugReportInfo& info, const std::u16string& description,
                   const std::u16string& account, bool detail);
  // CMD5 with the user's choices (sent for sampled accounts only).
  void SendUserActions(CBugReportInfo& info, const uint32_t (&actions)[5]);
  // Downloads the helper tool the server offers into its folder over the report's session.
  bool DownloadHelperTool(CBugReportInfo& info, HelperTool& tool);
  // The detail package for a dump type (2400 or 32): the crashed program's log-info plug-in's
  // when it is allowed and trusted, else the reporter's own zip.
  std::string GetDetail2(CBugReportInfo& info, uint32_t dump_type);

 private:
  std::u16string GetCopiedLogPath(const CBugReportInfo& info);
  ReportUploader& Uploader(CBugReportInfo& info);

  // Shared with the summary's thread, which may outlive the road.
  std::shared_ptr<ReportUploader> uploader_;
  std::optional<std::u16string> copied_log_;
};

}  // namespace pavoke::reporter
