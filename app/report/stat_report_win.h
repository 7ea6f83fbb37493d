// The statistics reports wired to the business library and the system.
#pragma once

#include <functional>

#include "app/report/stat_report.h"

namespace pavoke::app {

// Reports go to business_report_single or business_report_instantly; the account number is
// read through `account_number` when a report is built.
StatReporter::Env MakeStatReporterEnv(std::function<uint64_t()> account_number);

// Replays the pending actions of the data folder's "setup\report.ini" and deletes the file.
void ReplayReportFile(StatReporter& reporter);

}  // namespace pavoke::app
