#include "reporter/common/report_config_win.h"

#include "platform/win32.h"

namespace pavoke::reporter {
namespace {

// MinGW's thread model has no std::mutex; the copy is whole or not at all.
SRWLOCK g_lock = SRWLOCK_INIT;

ReportConfig& Record() {
  static ReportConfig record;
  return record;
}

}  // namespace

bool ParseProcessConfig(const char* text, int status) {
  ReportConfig parsed = CopyReportConfig();
  const bool ok = ParseConfigInfo(parsed, text, status);
  AcquireSRWLockExclusive(&g_lock);
  Record() = std::move(parsed);
  ReleaseSRWLockExclusive(&g_lock);
  return ok;
}

ReportConfig CopyReportConfig() {
  AcquireSRWLockShared(&g_lock);
  ReportConfig copy = Record();
  ReleaseSRWLockShared(&g_lock);
  return copy;
}

}  // namespace pavoke::reporter
