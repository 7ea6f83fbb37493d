// The process's one server configuration: written once by the thread that handles the
// summary's acknowledgement, read by everyone else through copies.
#pragma once

#include "reporter/common/server_config.h"

namespace pavoke::reporter {

// ParseConfigInfo into the process's record.
bool ParseProcessConfig(const char* text, int status);
// A copy of the record (status -1 and no seen bit until a configuration was parsed).
ReportConfig CopyReportConfig();

}  // namespace pavoke::reporter
