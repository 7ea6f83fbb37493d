// What the crash client takes from the process at load time.
#pragma once

#include "platform/win32.h"

namespace pavoke::app::detail {

using LdrLockLoaderLockFn = NTSTATUS(NTAPI*)(ULONG flags, ULONG* disposition, ULONG_PTR* cookie);
using LdrUnlockLoaderLockFn = NTSTATUS(NTAPI*)(ULONG flags, ULONG_PTR cookie);

// ntdll's loader-lock functions, both null when either is missing.
struct LoaderLockFunctions {
  LdrLockLoaderLockFn lock = nullptr;
  LdrUnlockLoaderLockFn unlock = nullptr;
};
const LoaderLockFunctions& LoaderLock();

}  // namespace pavoke::app::detail
