/*
 * Fills the log time from the local clock, milliseconds included, and adds the calling thread's
 * id.
 */
#include "platform/win32.h"
#include "ui/qvRender/log_print.h"

namespace qvr::detail {

void LogNow(LogTime* time, uint32_t* threadId) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  *time = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  *threadId = GetCurrentThreadId();
}

}  // namespace qvr::detail
