// The system threads under kesk::comm::Thread. Under Winelib they are Win32 threads, because
// the logger's threads call Win32; a handle behaves like a Win32 thread handle (waitable
// until closed) in both builds.
#pragma once

#include <cstdint>

namespace kesk::comm::detail {

using SystemThreadEntry = void (*)(void* arg);

struct SystemThread {
  void* handle = nullptr;
  uint64_t id = 0;
};

// False when the system refuses the thread.
bool StartSystemThread(SystemThreadEntry entry, void* arg, SystemThread* out);
// Waits with no time limit for the thread to end.
void WaitSystemThread(void* handle);
void CloseSystemThread(void* handle);
uint64_t CurrentSystemThreadId();
void YieldProcessorTime();

}  // namespace kesk::comm::detail
