// Where the reporter's shared helpers send their log lines: the reporter's logger, set once
// at start-up (module "bugreport"). Lines are dropped until a sink is set.
#pragma once

#include <functional>
#include <string>

namespace pavoke::reporter {

using ReportLogSink = std::function<void(const std::u16string& line)>;

void SetReportLogSink(ReportLogSink sink);
void ReportLog(const std::u16string& line);

// Writes out what the sink holds, for a helper that is about to end the process.
void SetReportLogFlush(std::function<void()> flush);
void FlushReportLog();

}  // namespace pavoke::reporter
