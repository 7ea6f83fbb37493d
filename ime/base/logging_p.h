// Process services behind the code base's logging: Win32 under Winelib, POSIX natively.
#pragma once

#include <cstdint>

namespace sorq::detail {

uint32_t CurrentProcessId();
uint32_t CurrentThreadId();
// RaiseException(GetLastError(), EXCEPTION_NONCONTINUABLE) under Winelib; abort natively.
void RaiseFatalException();

}  // namespace sorq::detail
