#include "app/crash/detail/load_time.h"

#include "app/crash/detail/system_function_win.h"

namespace pavoke::app::detail {
namespace {

// Made before the program's other static objects: the system's default error boxes from the
// start, and the loader-lock functions resolved while nothing can hold that lock yet.
struct LoadTime {
  LoadTime() {
    SetErrorMode(0);
    functions.lock = LoadedModuleFunction<LdrLockLoaderLockFn>(u"ntdll.dll", "LdrLockLoaderLock");
    functions.unlock =
        LoadedModuleFunction<LdrUnlockLoaderLockFn>(u"ntdll.dll", "LdrUnlockLoaderLock");
    if (functions.lock == nullptr || functions.unlock == nullptr) functions = {};
  }
  ~LoadTime() { functions = {}; }

  LoaderLockFunctions functions;
};

__attribute__((init_priority(101))) LoadTime load_time;

}  // namespace

const LoaderLockFunctions& LoaderLock() { return load_time.functions; }

}  // namespace pavoke::app::detail
