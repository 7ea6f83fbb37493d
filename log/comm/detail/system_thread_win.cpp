/*
 * Maps the thread calls onto Win32, with the HANDLE itself as the handle. StartSystemThread passes
 * entry and argument in a heap StartArgs, which the new thread frees, or the starter if
 * CreateThread fails.
 */
#include "log/comm/detail/system_thread.h"
#include "platform/win32.h"

namespace kesk::comm::detail {
namespace {

struct StartArgs {
  SystemThreadEntry entry;
  void* arg;
};

DWORD WINAPI ThreadProc(LPVOID param) {
  // Copied and freed before the entry runs, so the allocation does not last as long as the thread.
  StartArgs args = *static_cast<StartArgs*>(param);
  delete static_cast<StartArgs*>(param);
  args.entry(args.arg);
  return 0;
}

}  // namespace

bool StartSystemThread(SystemThreadEntry entry, void* arg, SystemThread* out) {
  auto* args = new StartArgs{entry, arg};
  DWORD id = 0;
  HANDLE handle = CreateThread(nullptr, 0, ThreadProc, args, 0, &id);
  if (handle == nullptr) {
    delete args;
    return false;
  }
  out->handle = handle;
  out->id = id;
  return true;
}

void WaitSystemThread(void* handle) { WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE); }

void CloseSystemThread(void* handle) { CloseHandle(static_cast<HANDLE>(handle)); }

uint64_t CurrentSystemThreadId() { return GetCurrentThreadId(); }

void YieldProcessorTime() { SwitchToThread(); }

}  // namespace kesk::comm::detail
