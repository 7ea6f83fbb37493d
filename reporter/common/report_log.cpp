/*
 * Passes log lines to a replaceable sink, held like the flush callback in a function-local static
 * that is ready at first use; set both before other threads log.
 */
#include "reporter/common/report_log.h"

namespace pavoke::reporter {
namespace {

ReportLogSink& Sink() {
  static ReportLogSink sink;
  return sink;
}

std::function<void()>& Flush() {
  static std::function<void()> flush;
  return flush;
}

}  // namespace

void SetReportLogSink(ReportLogSink sink) { Sink() = std::move(sink); }

void ReportLog(const std::u16string& line) {
  if (Sink()) Sink()(line);
}

void SetReportLogFlush(std::function<void()> flush) { Flush() = std::move(flush); }

void FlushReportLog() {
  if (Flush()) Flush()();
}

}  // namespace pavoke::reporter
