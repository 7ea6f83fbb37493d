// The message on which the hub window of a build with test hooks crashes (an access violation
// on a thread of its own): the demo and its test hand that crash to the real crash reporter.
#pragma once

#include "generated/settings.h"
#include "platform/win32.h"

namespace pavoke::app {

#if PAVOKE_TEST_HOOKS
inline constexpr UINT kMsgCrashForTest = WM_APP + 92;
#endif

}  // namespace pavoke::app
