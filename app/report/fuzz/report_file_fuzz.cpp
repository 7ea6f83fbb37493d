// A "report.ini" left in the data folder, replayed as the start-up does: every pair becomes
// an action report, which must go out as "<name>, <Base64>" of a report that parses.
#include <absl/strings/escaping.h>

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/report/stat_report.h"
#include "protocol/commands.pb.h"

namespace {

void Check(const std::string& name, const std::string& text, bool) {
  const std::string prefix = name + ", ";
  if (text.compare(0, prefix.size(), prefix) != 0) abort();
  std::string bytes;
  if (!absl::Base64Unescape(text.substr(prefix.size()), &bytes)) abort();
  sorq::commands::PkStatPcAppCommonActionReport report;
  if (!report.ParseFromString(bytes)) abort();
}

}  // namespace

// The library's complaints about what does not parse are expected here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pavoke::app::StatReporter reporter({Check, [] { return uint64_t{123456}; },
                                             [] { return int64_t{1700000000}; },
                                             [] { return std::string("Windows 10.0.19045 x64"); },
                                             [] { return std::string("1.2.3.4"); }});
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Every pair is parsed; replaying more than a few adds nothing but time.
  const auto pairs = pavoke::app::ParseReportFile(text);
  for (size_t i = 0; i < pairs.size() && i < 16; ++i) {
    reporter.ReportPcAppCommonAction(pairs[i].first, pairs[i].second);
  }
  return 0;
}
