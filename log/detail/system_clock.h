// System identity and time behind the logger's front door; one implementation per platform.
#pragma once

#include <cstdint>

namespace kesk::qlog::detail {

int64_t SystemProcessId();
int64_t SystemThreadId();
// The system time as a Windows file time: 100 ns units since 1601-01-01 UTC.
uint64_t SystemFileTime();

}  // namespace kesk::qlog::detail
