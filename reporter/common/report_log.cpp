#include "reporter/common/report_log.h"

namespace pavoke::reporter {
namespace {

ReportLogSink& Sink() {
  static ReportLogSink sink;
  return sink;
}

}  // namespace

void SetReportLogSink(ReportLogSink sink) { Sink() = std::move(sink); }

void ReportLog(const std::u16string& line) {
  if (Sink()) Sink()(line);
}

}  // namespace pavoke::reporter
