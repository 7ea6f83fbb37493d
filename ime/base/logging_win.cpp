/*
 * Gives logging its process and thread ids and its fatal exit through Win32 calls.
 */
#include "ime/base/logging_p.h"
#include "platform/win32.h"

namespace sorq::detail {

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

void RaiseFatalException() { RaiseException(GetLastError(), EXCEPTION_NONCONTINUABLE, 0, nullptr); }

}  // namespace sorq::detail
