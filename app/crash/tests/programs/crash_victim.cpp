// Installs the crash client as the companion does and then fails in the way its argument names.
#include <string>

#include "app/crash/crash_client.h"
#include "platform/win32.h"

namespace {

#pragma GCC diagnostic ignored "-Winfinite-recursion"
// Each call keeps at least 4096 bytes on the stack, so 1 MiB is gone in under 256 calls. The
// volatile frame is read again after the inner call, which keeps the recursion from being turned
// into a loop.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

DWORD WINAPI RecurseThread(void*) { return static_cast<DWORD>(Recurse(0)); }

// Signals that it is running and then stays alive, so that the crash finds it there.
DWORD WINAPI IdleThread(void* started) {
  SetEvent(started);
  for (;;) Sleep(10);
}

LONG WINAPI ReplacementFilter(EXCEPTION_POINTERS*) { ExitProcess(0x77); }

using ProbeFn = void*(__cdecl*)(void*);

}  // namespace

// Returning at all means that no crash ended the process: 2 when nothing failed, 3 for a missing
// probe function, 4 when the replacement filter was accepted.
extern "C" int wmain(int argc, WCHAR** argv) {
  const std::u16string mode = argc > 1 ? reinterpret_cast<const char16_t*>(argv[1]) : u"";
  pavoke::app::SetupCrashReporting();
  if (mode == u"access-violation") {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (mode == u"workers-then-access-violation") {
    for (int i = 0; i < 2; ++i) {
      HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      CreateThread(nullptr, 0, &IdleThread, started, 0, nullptr);
      WaitForSingleObject(started, INFINITE);
    }
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (mode == u"stack-overflow") {
    return Recurse(0);
  } else if (mode == u"thread-stack-overflow") {
    HANDLE thread = CreateThread(nullptr, 0, &RecurseThread, nullptr, 0, nullptr);
    // The overflow on the other thread ends the whole process, this wait included.
    WaitForSingleObject(thread, INFINITE);
  } else if (mode == u"heap-corruption") {
    // Raises the heap corruption status directly and leaves the heap itself intact.
    RaiseException(0xC0000374, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  } else if (mode == u"replace-filter" && argc > 2) {
    HMODULE probe_dll = LoadLibraryW(argv[2]);
    auto probe = reinterpret_cast<ProbeFn>(
        reinterpret_cast<void*>(GetProcAddress(probe_dll, "ProbeSetFilter")));
    if (probe == nullptr) return 3;
    // The patched function returns null and keeps the crash filter.
    if (probe(reinterpret_cast<void*>(&ReplacementFilter)) != nullptr) return 4;
    *static_cast<volatile int*>(nullptr) = 1;
  }
  return 2;
}
