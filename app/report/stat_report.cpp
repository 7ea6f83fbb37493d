/*
 * Builds statistics reports and hands them to the environment's send callback as text: the report
 * name, a comma and a space, then the serialised message in Base64. Action reports are assembled
 * here from a scene and an action, while reports received as bytes are forwarded, some with the
 * account number written in first. Both paths end in SendStatReport, which adds the process-wide
 * instant flag. ParseReportFile only turns text into number pairs for a caller to replay as action
 * reports.
 */
#include "app/report/stat_report.h"

#include <cstdlib>

#include <absl/strings/escaping.h>

#include "app/base/log.h"
#include "ime/base/string_conv.h"
#include "protocol/commands.pb.h"

namespace pavoke::app {

namespace {

using namespace sorq::commands;

// Text after the digits is ignored and text without a leading number counts as 0: "12abc" gives
// 12, "abc" gives 0.
int32_t LeadingNumber(const std::string& text) { return static_cast<int32_t>(atol(text.c_str())); }

// Sets the account number on a report from the input method and serialises it again.
template <typename Report>
std::string WithAccountNumber(std::string_view bytes, uint64_t account) {
  Report report;
  // A payload that does not parse keeps what did.
  report.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()));
  // Creates the base log if the payload had none and overwrites any account number the sender put
  // there.
  report.mutable_base_log()->set_vid(account);
  return report.SerializePartialAsString();
}

}  // namespace

size_t ToBase64(const void* data, size_t length, std::string* out) {
  // Empty input leaves *out untouched, so ReportText starts from an empty string and then yields
  // just "name, ".
  if (length == 0) return 0;
  *out = absl::Base64Escape(absl::string_view(static_cast<const char*>(data), length));
  return out->size();
}

std::string ReportText(const std::string& name, std::string_view bytes) {
  std::string encoded;
  ToBase64(bytes.data(), bytes.size(), &encoded);
  return name + ", " + encoded;
}

std::vector<std::pair<int32_t, int32_t>> ParseReportFile(const std::string& text) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  std::vector<std::string> records;
  ime::SplitString(text, ";", &records);
  for (const std::string& record : records) {
    std::vector<std::string> parts;
    ime::SplitString(record, ":", &parts);
    // A record needs exactly two parts, others are skipped: "1:2;3;4:5" gives (1, 2) and (4, 5).
    if (parts.size() != 2) continue;
    pairs.emplace_back(LeadingNumber(parts[0]), LeadingNumber(parts[1]));
  }
  return pairs;
}

bool& StatReporter::ReportInstantly() {
  static bool instantly = false;
  return instantly;
}

void StatReporter::SendStatReport(const std::string& name, std::string_view bytes) {
  env_.send(name, ReportText(name, bytes), ReportInstantly());
}

void StatReporter::ReportPcAppCommonAction(int32_t scene, int32_t action) {
  PkStatPcAppCommonActionReport report;
  report.set_device_type(env_.device_type());
  BaseMsg* base = report.mutable_base_log();
  base->set_id(kPcAppCommonActionReport);
  base->set_vid(env_.account_number());
  base->set_app(native_app);
  base->set_clienttime(env_.unix_time());
  base->set_appversion(env_.tip_version());
  // Closed enums: a value the schema does not declare leaves the field absent.
  if (PkStatPcAppCommonScene_IsValid(scene)) {
    report.set_scene(static_cast<PkStatPcAppCommonScene>(scene));
  }
  if (PkStatPcAppCommonAction_IsValid(action)) {
    report.set_action(static_cast<PkStatPcAppCommonAction>(action));
  }
  PV_LOG(kLogInfo, "UtilWindow", "ReportPcAppCommonAction", "report scene={} action={}", scene,
         action);
  // The partial form still serialises when scene or action was left out above.
  SendStatReport(kPcAppCommonActionReport, report.SerializePartialAsString());
}

bool StatReporter::ForwardCopyDataReport(uint32_t command, std::string_view bytes) {
  switch (command) {
    case 2:
      SendStatReport(kKeyboardActiveReport,
                     WithAccountNumber<PkStatKeyboardActiveReport>(bytes, env_.account_number()));
      return true;
    case 3:
      // These bytes go out unparsed and unchanged, without the account number being set.
      SendStatReport(kCandidateClickReport, bytes);
      return true;
    case 4:
      SendStatReport(
          kCloudCandidateActionReport,
          WithAccountNumber<PkStatCloudCandidateActionReport>(bytes, env_.account_number()));
      return true;
    default:
      return false;
  }
}

}  // namespace pavoke::app
