/*
 * Connects the reporter to the running system and replays actions left in a file. The environment
 * is a set of callbacks that look their values up when called, not when it is built. The replay
 * turns each parsed pair into one report through the reporter it is given.
 */
#include "app/report/stat_report_win.h"

#include <ctime>

#include "app/base/log.h"
#include "app/business/business_api.h"
#include "ime/base/file_helpers.h"
#include "ime/base/product_paths.h"
#include "ime/base/system_util.h"

namespace pavoke::app {

StatReporter::Env MakeStatReporterEnv(std::function<uint64_t()> account_number) {
  StatReporter::Env env;
  env.send = [](const std::string& name, const std::string& text, bool now) {
    if (now) {
      business_report_instantly(name.c_str(), text.c_str());
    } else {
      business_report_single(name.c_str(), text.c_str());
    }
  };
  env.account_number = std::move(account_number);
  env.unix_time = [] { return static_cast<int64_t>(std::time(nullptr)); };
  env.device_type = [] {
    return sorq::SystemUtil::GetOSVersionString() +
           (sorq::SystemUtil::IsWindowsX64() ? " x64" : " x86");
  };
  env.tip_version = [] { return ime::GetTipDllVersionString().ToUtf8(); };
  return env;
}

void ReplayReportFile(StatReporter& reporter) {
  ime::WideString path = ime::GetDataDirectory();
  // With no data folder the appended path would be relative to the current directory.
  if (path.IsBlank()) return;
  path.Append(u"setup\\report.ini");
  const std::string text = ime::ReadFileToString(path);
  // Sending comes before the deletion, so a run cut short in between repeats reports instead of
  // losing them.
  for (const auto& [scene, action] : ParseReportFile(text)) {
    reporter.ReportPcAppCommonAction(scene, action);
  }
  // A missing file is not an error; one that stays is replayed at the next start.
  if (!path.RemoveFile() && !text.empty()) {
    PV_LOG(kLogError, "UtilWindow", "ReplayReportFile", "delete report file fail:{}",
           path.ToUtf8());
  }
}

}  // namespace pavoke::app
