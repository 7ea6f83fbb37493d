// Where the reporter's shared helpers send their log lines: the reporter's logger, set once
// at start-up (module "bugreport"). Lines are dropped until a sink is set.
#pragma once

#include <functional>
#include <string>

namespace pavoke::reporter {

using ReportLogSink = std::function<void(const std::u16string& line)>;

void SetReportLogSink(ReportLogSink sink);
void ReportLog(const std::u16string& line);

}  // namespace pavoke::reporter
