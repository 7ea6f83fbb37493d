/*
 * Ends the process when a time limit runs out first. Arm starts a thread that waits on an event
 * with the limit as timeout. The destructor sets that event and joins the thread, so Watch never
 * uses a destroyed object.
 */
#include "reporter/flow/life_bound.h"

#include "reporter/common/report_log.h"
#include "reporter/logger/report_logger.h"

namespace pavoke::reporter {

void EndReporterProcess(int exit_code) {
  FlushReportLog();
  // TerminateProcess runs no DLL detach code that could hang, and nothing flushes the log after
  // it.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
  ExitProcess(static_cast<UINT>(exit_code));
}

LifeBound::~LifeBound() {
  if (thread_ == nullptr) return;
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(stop_);
}

void LifeBound::Arm(uint32_t limit_ms, EndFn end, int exit_code) {
  if (thread_ != nullptr) return;
  limit_ms_ = limit_ms;
  end_ = end != nullptr ? end : &EndReporterProcess;
  exit_code_ = exit_code;
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_ == nullptr) return;
  thread_ = CreateThread(nullptr, 0, &LifeBound::Watch, this, 0, nullptr);
  if (thread_ == nullptr) {
    // With both handles null again, a later Arm may retry.
    CloseHandle(stop_);
    stop_ = nullptr;
    LogWrite(u"bugreport", u"the bound on the reporter's life could not be started");
  }
}

DWORD WINAPI LifeBound::Watch(void* parameter) {
  auto* self = static_cast<LifeBound*>(parameter);
  if (WaitForSingleObject(self->stop_, self->limit_ms_) == WAIT_TIMEOUT) {
    LogWrite(u"bugreport", u"the reporter still runs %u ms after the release: it ends",
             self->limit_ms_);
    self->end_(self->exit_code_);
  }
  return 0;
}

}  // namespace pavoke::reporter
