/*
 * Stands in for the steps of the flow with answers that mean nothing was done. The void steps just
 * log a line; the rest return false, null or no value, and RunReport skips the work that hangs on
 * such an answer. No step touches the info it is given or keeps any state, so the calls may come
 * in any order.
 */
#include "reporter/flow/report_steps.h"

#include "reporter/logger/report_logger.h"

namespace pavoke::reporter {
namespace {

constexpr char16_t kModule[] = u"bugreport";

void NotBuilt(const char16_t* step) { LogWrite(kModule, u"%s: not built", step); }

const char16_t* DumpName(DumpKind kind) {
  switch (kind) {
    case DumpKind::kMini:
      return u"mini dump";
    case DumpKind::kMid:
      return u"mid dump";
    case DumpKind::kFull:
      return u"full dump";
  }
  // Reached only by a value outside the three enumerators.
  return u"dump";
}

}  // namespace

void PendingSteps::AddEventLog(const std::u16string&, const char16_t*) {
  NotBuilt(u"event counter");
}
void PendingSteps::ReadInternalMode(const std::u16string&) { NotBuilt(u"internal mode"); }
bool PendingSteps::WriteDump(CBugReportInfo&, DumpKind kind) {
  NotBuilt(DumpName(kind));
  return false;
}
void PendingSteps::WalkStack(CBugReportInfo&, bool) { NotBuilt(u"stack walk"); }
bool PendingSteps::WriteCrashText(CBugReportInfo&) {
  NotBuilt(u"crash text");
  return false;
}
void PendingSteps::WriteInventory(const std::u16string&) { NotBuilt(u"file inventory"); }
HANDLE PendingSteps::StartSummaryUpload(CBugReportInfo&) {
  NotBuilt(u"CMD3 upload");
  // Null keeps RunReport from polling for an acknowledgement and from joining a thread.
  return nullptr;
}
// Logs nothing: RunReport may ask once per round, and each would add a line.
bool PendingSteps::SummaryAcknowledged() { return false; }
bool PendingSteps::FullDumpWanted(CBugReportInfo&) {
  NotBuilt(u"full-dump policy");
  return false;
}
void PendingSteps::ShowFullDumpProgress(CBugReportInfo&) { NotBuilt(u"progress dialog"); }
bool PendingSteps::ShowReportDialog(CBugReportInfo&, bool) {
  NotBuilt(u"report dialog");
  return false;
}
std::optional<int> PendingSteps::ConfigResult() {
  NotBuilt(u"server configuration");
  // No value differs from result 0, on which RunReport sends the details.
  return std::nullopt;
}
void PendingSteps::SendDetails(CBugReportInfo&, const std::u16string&, const std::u16string&,
                               bool) {
  NotBuilt(u"CMD4 upload");
}
void PendingSteps::SendUserActions(CBugReportInfo&, const uint32_t (&)[5]) {
  NotBuilt(u"CMD5 upload");
}
std::optional<uint32_t> PendingSteps::FullDumpFlagToSet(CBugReportInfo&) {
  NotBuilt(u"full-dump rule");
  return std::nullopt;
}
void PendingSteps::WriteFullDumpPolicy(CBugReportInfo&, uint32_t) { NotBuilt(u"full-dump policy"); }

}  // namespace pavoke::reporter
